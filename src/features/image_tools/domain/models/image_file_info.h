/*
 * Carries the facts about one picture file as a plain value, ready-made texts beside raw numbers.
 */
#pragma once

#include <QtCore/QString>

struct ImageFileInfo
{
    QString name;
    QString path;
    QString sizeText;
    QString modifiedText;
    QString format;
    int width = 0;
    int height = 0;
    QString dimensions;
    QString aspectRatio;
    QString pixelCount;
    int bitsPerChannel = 8;
    int channels = 3;
    bool hasAlpha = false;

    bool operator==(const ImageFileInfo &) const = default;
};
