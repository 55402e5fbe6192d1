/*
 * Compares the protobuf code linked into this test with lists of expected names, numbers and
 * service methods. Two compile-time checks fix the streaming direction of the generated stub, and
 * the last slot checks it again at run time. The other slots read names from text files through
 * dataLines or spell them out, then look them up in the generated descriptor pool. That pool knows
 * only types linked into the program, so an unlinked type looks the same as a missing one.
 */
#include "protocol/wire/descriptor_names.h"

#include "tessaramundelion/facade/analysis/analysis_dictionary_service.grpc.pb.h"

#include <google/protobuf/descriptor.h>

#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

// The generated client stub: import streams requests, export streams responses.
using DictionaryStub = tessaramundelion::facade::analysis::AnalysisDictionaryFacadeService::StubInterface;
// decltype does not evaluate the call, so the null pointers are never used. If import stopped
// streaming its requests, the return type would change and the build would fail.
static_assert(
    std::is_same_v<
        decltype(std::declval<DictionaryStub &>().ImportDictionary(nullptr, nullptr)),
        std::unique_ptr<grpc::ClientWriterInterface<tessaramundelion::facade::analysis::ImportDictionaryRequest>>>);
static_assert(
    std::is_same_v<
        decltype(std::declval<DictionaryStub &>().ExportDictionary(nullptr, {})),
        std::unique_ptr<grpc::ClientReaderInterface<tessaramundelion::facade::analysis::ExportDictionaryResponse>>>);

// Returns the trimmed lines without blank ones and # lines. A file that cannot be opened gives an
// empty list and no error, so callers have to check the size.
QStringList dataLines(const QString &fileName)
{
    // PROTOCOL_TEST_DATA must expand to a string literal, because it is joined to "/" by literal
    // concatenation.
    QFile file(QStringLiteral(PROTOCOL_TEST_DATA "/") + fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // The test comes after trimming, so an indented # line is skipped too; a # further along a
        // line stays part of the data.
        if (!text.isEmpty() && !text.startsWith(u'#'))
            lines.append(text);
    }
    return lines;
}

} // namespace

class TestProtocolDescriptors final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyNamedTypeIsGenerated();
    void unknownNamesAreReported();
    void numberedNamesMatchTheTables_data();
    void numberedNamesMatchTheTables();
    void dictionaryServiceMethods();
};

void TestProtocolDescriptors::everyNamedTypeIsGenerated()
{
    const QStringList names = dataLines(QStringLiteral("protocol_type_names.txt"));
    // Without this floor an unreadable or cut-off file would pass, since an empty list has no
    // missing names.
    QVERIFY(names.size() > 300);
    QCOMPARE(namesMissingFromPool(names), QStringList());
}

void TestProtocolDescriptors::unknownNamesAreReported()
{
    const QStringList names{QStringLiteral("tessaramundelion.client.common.Error"),
                            QStringLiteral("tessaramundelion.client.common.NoSuchMessage"), QStringLiteral("Error")};
    // mid(1) is the last two names in input order. A bare "Error" counts as missing because the
    // pool is searched by full name, package included.
    QCOMPARE(namesMissingFromPool(names), names.mid(1));
}

// fields selects the lookup: message and field when true, enumeration and value when false.
void TestProtocolDescriptors::numberedNamesMatchTheTables_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("fields");
    QTest::newRow("field numbers") << QStringLiteral("field_numbers.txt") << true;
    QTest::newRow("enumeration values") << QStringLiteral("enum_values.txt") << false;
}

// Each line names a message and field, or an enumeration and value, with its number.
void TestProtocolDescriptors::numberedNamesMatchTheTables()
{
    QFETCH(QString, fileName);
    QFETCH(bool, fields);
    const auto *pool = google::protobuf::DescriptorPool::generated_pool();
    const QStringList lines = dataLines(fileName);
    QVERIFY(lines.size() > 400);
    QStringList wrong;
    for (const QString &line : lines) {
        // split keeps empty parts, so a doubled space gives four parts and stops the test at the
        // next line.
        const QStringList parts = line.split(u' ');
        QCOMPARE(parts.size(), 3);
        const std::string owner = parts[0].toStdString();
        const std::string name = parts[1].toStdString();
        // Stays -1 when the owner or the name is not found, so a line listing a real field number
        // then ends up in wrong.
        int number = -1;
        if (fields) {
            const auto *message = pool->FindMessageTypeByName(owner);
            if (const auto *field = message ? message->FindFieldByName(name) : nullptr)
                number = field->number();
        } else {
            const auto *enumeration = pool->FindEnumTypeByName(owner);
            if (const auto *value = enumeration ? enumeration->FindValueByName(name) : nullptr)
                number = value->number();
        }
        // Mismatches are collected instead of failing at once, so the remaining lines are still
        // checked.
        if (number != parts[2].toInt())
            wrong.append(line);
    }
    QCOMPARE(wrong, QStringList());
}

void TestProtocolDescriptors::dictionaryServiceMethods()
{
    const auto *service = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
        "tessaramundelion.facade.analysis.AnalysisDictionaryFacadeService");
    // The lookup gives null for an unknown service, so the test has to stop here before the
    // pointer is used.
    QVERIFY(service);
    QStringList methods;
    for (int i = 0; i < service->method_count(); ++i) {
        const auto *method = service->method(i);
        QString name = QString::fromStdString(method->name());
        // Lowers the first letter so that ListDictionaries, for instance, matches listDictionaries
        // in the expected list.
        name[0] = name[0].toLower();
        methods.append(name);
        const bool clientStreaming = name == u"importDictionary";
        const bool serverStreaming = name == u"exportDictionary";
        // A method other than these two must have both flags false, that is, one request and one
        // response.
        QCOMPARE(method->client_streaming(), clientStreaming);
        QCOMPARE(method->server_streaming(), serverStreaming);
    }
    // Both lists are sorted because the comparison depends on order. The order of declaration is
    // thus free, but an added, removed or renamed method fails.
    methods.sort();
    QStringList expected{"listDictionaries",
                         "upsertDictionary",
                         "deleteDictionary",
                         "updateDictionaryEnabled",
                         "queryEntries",
                         "addDictionaryEntries",
                         "removeDictionaryEntries",
                         "updateDictionaryEntry",
                         "importDictionary",
                         "exportDictionary",
                         "getStopwords",
                         "addStopwords",
                         "removeStopwords",
                         "listSynonymGroups",
                         "upsertSynonymGroup",
                         "deleteSynonymGroup",
                         "getSupportedLanguages",
                         "listAnalysisAssets",
                         "getAnalysisAssetContent",
                         "upsertAnalysisAsset",
                         "deleteAnalysisAsset",
                         "listAnalysisRuleFormOptions"};
    expected.sort();
    QCOMPARE(methods, expected);
}

// Supplies main with a QCoreApplication, so this file builds into a program of its own and needs
// no display.
QTEST_GUILESS_MAIN(TestProtocolDescriptors)
#include "test_protocol_descriptors.moc"
