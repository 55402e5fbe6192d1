#pragma once

#include <QtCore/QString>

// "1023 B", "1.5 KB", "1.0 MB", "1.00 GB"; a negative size prints as bytes.
QString formatBytes(qint64 bytes);

// formatBytes with "/s" units; empty below one byte per second.
QString formatSpeed(qint64 bytesPerSecond);

// "1023 B", "1.0 KB", "1.5 GB": units of 1,024, one decimal rounded half away from zero.
QString formatFileSize(qint64 bytes);

// formatFileSize with the binary unit names: "1.5 KiB", "5.0 MiB", "3.0 GiB".
QString formatFileSizeIec(qint64 bytes);
