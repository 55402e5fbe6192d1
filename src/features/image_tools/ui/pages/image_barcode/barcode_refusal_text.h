#pragma once

#include "features/image_tools/data/services/code/barcode_content_rules.h"

class ProviderContainer;

// Why a content cannot be drawn as the chosen barcode, in the interface
// language. Without tables it is the code rules' own text, technical.
QString barcodeRefusalText(ProviderContainer &container, const BarcodeRefusal &refusal, const QString &technical);
