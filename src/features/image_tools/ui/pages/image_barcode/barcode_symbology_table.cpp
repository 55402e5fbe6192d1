/*
 * Keeps one table of barcode types and answers lookups by id with descriptions, input hints and
 * example contents. BarcodeSettings builds its chips from the rows, and ImageBarcodePage asks for
 * the texts of the chosen id. An unknown id gives no error: each text lookup has its own fallback.
 * Batch placeholders stand outside the table, so a new type needs a row and, where the general
 * placeholder does not fit, a branch in batchHint.
 */
#include "features/image_tools/ui/pages/image_barcode/barcode_symbology_table.h"

#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"

namespace {

// Shared by the Code128, Code39 and Code93 rows and by hint for an unknown id, so an edit reaches
// them all.
const char *const hint128Key = "image_tools.barcode.hint_code128";
const char *const hint128 = "输入字母、数字或符号";

} // namespace

const QList<BarcodeSymbologyEntry> &BarcodeSymbologyTable::entries()
{
    // Built once at the first call and kept for the whole run, which is why find may return
    // pointers into it. The EAN and UPC examples end in their check digit: 590123412345, weighted
    // 1, 3, 1, 3 and so on, sums to 17 + 66 = 83, and 7 fills it up to 90.
    static const QList<BarcodeSymbologyEntry> table{
        {"Code128", "Code 128", "image_tools.barcode.desc_code128", "Code 128: 支持完整ASCII字符", hint128Key, hint128,
         "1234567890"},
        {"Code39", "Code 39", "image_tools.barcode.desc_code39", "Code 39: 支持大写字母和数字", hint128Key, hint128,
         "1234567890"},
        {"EAN13", "EAN-13", "image_tools.barcode.desc_ean13", "EAN-13: 13位数字，常用于商品",
         "image_tools.barcode.hint_ean13", "输入12或13位数字", "5901234123457"},
        {"EAN8", "EAN-8", "image_tools.barcode.desc_ean8", "EAN-8: 8位数字，用于小型商品",
         "image_tools.barcode.hint_ean8", "输入7或8位数字", "96385074"},
        {"UPCA", "UPC-A", "image_tools.barcode.desc_upca", "UPC-A: 12位数字，北美商品条码",
         "image_tools.barcode.hint_upca", "输入11或12位数字", "012345678905"},
        {"UPCE", "UPC-E", "image_tools.barcode.desc_upce", "UPC-E: 6-8位数字，压缩版UPC",
         "image_tools.barcode.hint_upce", "输入6-8位数字", "01234565"},
        {"ITF", "ITF", "image_tools.barcode.desc_itf", "ITF: 交叉25码，必须偶数位", "image_tools.barcode.hint_itf",
         "输入偶数位数字", "1234567890"},
        {"Code93", "Code 93", "image_tools.barcode.desc_code93", "Code 93: 高密度条码", hint128Key, hint128,
         "1234567890"},
    };
    return table;
}

const BarcodeSymbologyEntry *BarcodeSymbologyTable::find(const QString &id)
{
    for (const BarcodeSymbologyEntry &entry : entries())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

QString BarcodeSymbologyTable::description(ProviderContainer &container, const QString &id)
{
    const BarcodeSymbologyEntry *entry = find(id);
    // An unknown id gives an empty text, on which ImageBarcodePage hides its description label.
    return entry ? qrText(container, entry->descriptionKey, entry->descriptionFallback) : QString();
}

QString BarcodeSymbologyTable::hint(ProviderContainer &container, const QString &id)
{
    const BarcodeSymbologyEntry *entry = find(id);
    return entry ? qrText(container, entry->hintKey, entry->hintFallback) : qrText(container, hint128Key, hint128);
}

QString BarcodeSymbologyTable::example(const QString &id)
{
    const BarcodeSymbologyEntry *entry = find(id);
    return entry ? entry->example : QStringLiteral("1234567890");
}

QString BarcodeSymbologyTable::batchHint(ProviderContainer &container, const QString &id)
{
    // Ids without a branch, Code128, Code39 and Code93 among them, fall to the general example at
    // the end.
    if (id == QLatin1String("EAN13"))
        return qrText(container, "image_tools.batch_barcode.hint_ean13",
                      "示例（EAN-13，12-13位数字）：\n5901234123457\n5012345678900\n4006381333931");
    if (id == QLatin1String("EAN8"))
        return qrText(container, "image_tools.batch_barcode.hint_ean8",
                      "示例（EAN-8，7-8位数字）：\n96385074\n12345670\n55123457");
    if (id == QLatin1String("UPCA"))
        return qrText(container, "image_tools.batch_barcode.hint_upca",
                      "示例（UPC-A，11-12位数字）：\n012345678905\n123456789012\n012345678901");
    if (id == QLatin1String("UPCE"))
        return qrText(container, "image_tools.batch_barcode.hint_upce",
                      "示例（UPC-E，6-8位数字）：\n01234565\n12345670\n01234505");
    if (id == QLatin1String("ITF"))
        return qrText(container, "image_tools.batch_barcode.hint_itf",
                      "示例（ITF，偶数位数字）：\n1234567890\n12345678\n123456789012");
    return qrText(container, "image_tools.batch_barcode.hint_code128",
                  "示例：\nPRODUCT001\nPRODUCT002\nITEM-12345\nSKU_ABC_123");
}
