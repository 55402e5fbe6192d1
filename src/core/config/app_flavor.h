#pragma once

// The edition that was built; fixed at build time.
enum class AppFlavor {
    lite,
    full,
};

constexpr AppFlavor kAppFlavor = AppFlavor::lite;
