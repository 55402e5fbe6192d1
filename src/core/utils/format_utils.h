#pragma once

#include <QtCore/QString>

// The largest unit a size is written in; larger sizes stay in it ("2048 TB").
enum class ByteUnit { mega, giga, tera };

// How a byte count reads: "n B" below 1,024, then units of 1,024 with the
// decimals rounded to the nearest, halves away from zero.
struct ByteSizeStyle
{
    // Decimals from KB up.
    int decimals = 1;
    // Decimals in the largest unit.
    int largestDecimals = 2;
    ByteUnit largest = ByteUnit::giga;
    // "KiB", "MiB", … instead of "KB", "MB", ….
    bool binaryNames = false;
    // No decimals once the number reaches 100 ("146 KB").
    bool wholeFrom100 = false;
    // "0 B" below one byte; otherwise a negative size prints as bytes.
    bool zeroBelowOne = false;
};

namespace byte_sizes {
// One decimal in every unit up to GB: "1.5 KB", "1.0 MB", "1.5 GB".
inline constexpr ByteSizeStyle tenths{.largestDecimals = 1};
// tenths with the binary unit names: "1.5 KiB", "5.0 MiB", "3.0 GiB".
inline constexpr ByteSizeStyle tenthsIec{.largestDecimals = 1, .binaryNames = true};
// One decimal, megabytes at most: "1.5 KB", "2048.0 MB".
inline constexpr ByteSizeStyle tenthsToMega{.largestDecimals = 1, .largest = ByteUnit::mega};
// tenthsToMega with the binary unit names.
inline constexpr ByteSizeStyle tenthsToMegaIec{.largestDecimals = 1, .largest = ByteUnit::mega, .binaryNames = true};
// One decimal in KB, two in MB, megabytes at most: "1.5 KB", "5.25 MB".
inline constexpr ByteSizeStyle resultSizes{.largest = ByteUnit::mega};
} // namespace byte_sizes

// The one size text; by default "1023 B", "1.5 KB", "1.0 MB", "1.00 GB".
QString formatBytes(qint64 bytes, const ByteSizeStyle &style = {});

// formatBytes with "/s" units; empty below one byte per second.
QString formatSpeed(qint64 bytesPerSecond);
