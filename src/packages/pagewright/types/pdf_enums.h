#pragma once

// How the bridge reaches the engine.
enum class PdfIoMode {
    native,
};
