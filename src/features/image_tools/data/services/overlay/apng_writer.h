#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

struct RasterFrame;

// An animated PNG (acTL/fcTL/fdAT) from full-canvas frames of one size, each
// encoded by RasterEncoder::png as RGBA. plays 0 repeats forever.
// Throws StateError when a frame cannot be encoded.
QByteArray writeAnimatedPng(const QList<RasterFrame> &frames, int plays, int level);
