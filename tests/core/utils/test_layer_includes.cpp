#include "support/app_test.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtTest/QTest>

#include <algorithm>
#include <optional>

// Every layer of src/ is one top folder. A file includes headers of its own
// layer and of lower ones only; layers of one height are siblings and include
// neither of each other. The folders follow the link graph: platform and
// protocol use only base, core reads the platform's seams and builds protocol
// messages, pagewright sits on core.
namespace {

struct LayerIncludeHeight
{
    const char *folder;
    int height;
};

constexpr LayerIncludeHeight kLayerIncludeHeights[] = {
    {"base", 0}, {"platform", 1}, {"protocol", 1}, {"core", 2}, {"packages", 3}, {"features", 4}, {"app", 5},
};

// The layer of a path relative to src/ ("core/state/ref.h" is "core"); empty
// for anything else: a generated message, a header named beside the file.
QString layerIncludeLayerOf(const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    const QString folder = path.left(slash);
    for (const LayerIncludeHeight &layer : kLayerIncludeHeights) {
        if (folder == QLatin1String(layer.folder))
            return folder;
    }
    return {};
}

std::optional<int> layerIncludeHeightOf(const QString &layer)
{
    for (const LayerIncludeHeight &entry : kLayerIncludeHeights) {
        if (layer == QLatin1String(entry.folder))
            return entry.height;
    }
    return std::nullopt;
}

// "up" or "sideways" when a file of layer `from` may not include a header of
// layer `to`; empty when it may.
QString layerIncludeRefusal(const QString &from, const QString &to)
{
    const std::optional<int> fromHeight = layerIncludeHeightOf(from);
    const std::optional<int> toHeight = layerIncludeHeightOf(to);
    if (!fromHeight || !toHeight || from == to)
        return {};
    if (*toHeight > *fromHeight)
        return QStringLiteral("up");
    if (*toHeight == *fromHeight)
        return QStringLiteral("sideways");
    return {};
}

struct LayerQuotedInclude
{
    int line = 0;
    QString header;
};

// The #include "…" directives of one file, with their line numbers.
QList<LayerQuotedInclude> layerQuotedIncludes(const QString &filePath)
{
    static const QRegularExpression directive(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QList<LayerQuotedInclude> includes;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return includes;
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++number;
        const QRegularExpressionMatch match = directive.match(line);
        if (match.hasMatch())
            includes.append({number, match.captured(1)});
    }
    return includes;
}

// The .h and .cpp files below root, as paths relative to it, sorted.
QStringList layerIncludeSources(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Every include below root (a src/ tree) that points up or sideways, as
// "file:line includes header (from → to, up)".
QStringList layerIncludeViolations(const QString &root, int *filesSeen = nullptr)
{
    QStringList violations;
    const QStringList files = layerIncludeSources(root);
    if (filesSeen)
        *filesSeen = int(files.size());
    for (const QString &file : files) {
        const QString from = layerIncludeLayerOf(file);
        for (const LayerQuotedInclude &include : layerQuotedIncludes(root + QLatin1Char('/') + file)) {
            const QString to = layerIncludeLayerOf(include.header);
            const QString refusal = layerIncludeRefusal(from, to);
            if (!refusal.isEmpty()) {
                violations.append(QStringLiteral("%1:%2 includes %3 (%4 → %5, %6)")
                                      .arg(file)
                                      .arg(include.line)
                                      .arg(include.header, from, to, refusal));
            }
        }
    }
    return violations;
}

// The feature a path relative to src/ belongs to ("features/llm/x.h" is
// "llm"); empty outside features/.
QString layerIncludeFeatureOf(const QString &path)
{
    if (!path.startsWith(QLatin1String("features/")))
        return {};
    const qsizetype start = QLatin1String("features/").size();
    const qsizetype slash = path.indexOf(QLatin1Char('/'), start);
    return slash > start ? path.mid(start, slash - start) : QString();
}

// Every two features below root that include each other, as
// "a ↔ b: file:line includes header; file:line includes header" with the
// first include of each direction, sorted. A feature may use a lower one;
// two that need each other share something that belongs further down.
QStringList layerIncludeFeatureCycles(const QString &root)
{
    QHash<QString, QString> firstInclude; // "from→to" → "file:line includes header"
    for (const QString &file : layerIncludeSources(root)) {
        const QString from = layerIncludeFeatureOf(file);
        if (from.isEmpty())
            continue;
        for (const LayerQuotedInclude &include : layerQuotedIncludes(root + QLatin1Char('/') + file)) {
            const QString to = layerIncludeFeatureOf(include.header);
            const QString edge = from + QStringLiteral("→") + to;
            if (to.isEmpty() || to == from || firstInclude.contains(edge))
                continue;
            firstInclude.insert(edge,
                                QStringLiteral("%1:%2 includes %3").arg(file).arg(include.line).arg(include.header));
        }
    }
    QStringList cycles;
    for (auto it = firstInclude.cbegin(); it != firstInclude.cend(); ++it) {
        const QStringList ends = it.key().split(QStringLiteral("→"));
        if (ends[0] > ends[1])
            continue;
        const QString back = ends[1] + QStringLiteral("→") + ends[0];
        if (firstInclude.contains(back))
            cycles.append(
                QStringLiteral("%1 ↔ %2: %3; %4").arg(ends[0], ends[1], it.value(), firstInclude.value(back)));
    }
    cycles.sort();
    return cycles;
}

// Every include of a widget layer's header from a source of a GUI-free layer.
// listing has one line per listed source, "gui-free|widgets <target> <path>"
// (paths relative to root), as the build writes it from the CMake lists; a
// header listed by a GUI-free layer too counts as GUI-free.
QStringList layerWidgetIncludesOfGuiFreeSources(const QString &root, const QString &listing)
{
    QHash<QString, QString> guiFreeSources; // path → target
    QHash<QString, QString> widgetHeaders;  // path → target
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot read %1").arg(listing)};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != 3)
            continue;
        if (fields[0] == QLatin1String("gui-free"))
            guiFreeSources.insert(fields[2], fields[1]);
        else if (fields[2].endsWith(QLatin1String(".h")))
            widgetHeaders.insert(fields[2], fields[1]);
    }
    QStringList violations;
    QStringList sources = guiFreeSources.keys();
    sources.sort();
    for (const QString &source : sources) {
        for (const LayerQuotedInclude &include : layerQuotedIncludes(root + QLatin1Char('/') + source)) {
            if (widgetHeaders.contains(include.header) && !guiFreeSources.contains(include.header)) {
                violations.append(
                    QStringLiteral("%1:%2 (%3) includes %4 of the widget layer %5")
                        .arg(source)
                        .arg(include.line)
                        .arg(guiFreeSources.value(source), include.header, widgetHeaders.value(include.header)));
            }
        }
    }
    return violations;
}

void writeLayerIncludeFile(const QString &root, const QString &path, const QByteArray &text)
{
    const QString full = root + QLatin1Char('/') + path;
    QVERIFY(QDir().mkpath(QFileInfo(full).absolutePath()));
    QFile file(full);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), qint64(text.size()));
}

// The line of text where each match of pattern starts.
QList<int> layerCheckMatchLines(const QRegularExpression &pattern, const QString &text)
{
    QList<int> lines;
    for (auto m = pattern.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        lines << int(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
    }
    return lines;
}

// Lines of the catch blocks in text that hold nothing but white space and
// comments: a failure swallowed without a word.
QList<int> silentCatchLines(const QString &text)
{
    static const QRegularExpression silent(
        QStringLiteral(R"(catch\s*\([^)]*\)\s*\{(\s*(//[^\n]*\n\s*|/\*.*?\*/\s*)*)\})"),
        QRegularExpression::DotMatchesEverythingOption);
    return layerCheckMatchLines(silent, text);
}

// Lines of the catch-alls (..., std::exception) in text that only return a
// fixed value (true, false, nullopt, nullptr, {}, a number, an empty T() or
// T{}) without a log, whatever comments stand around it: any failure reads
// as an answer and its cause is gone. A catch of a named failure handles
// that one; a catch after a try that rethrows a failure it was handed sorts
// that failure: both are left alone.
QList<int> defaultingCatchLines(const QString &text)
{
    static const QString comments = QStringLiteral(R"((\s*(//[^\n]*\n|/\*[\s\S]*?\*/))*)");
    static const QRegularExpression defaulting(
        QStringLiteral(R"(catch\s*\(\s*(\.\.\.|const\s+std::exception\s*&\s*\w*)\s*\)\s*\{)") + comments
        + QStringLiteral(R"(\s*(co_)?return\s+)"
                         R"((true|false|std::nullopt|nullptr|\{\}|-?\d+|[\w:]+(<[\w:<>, *&]*>)?(\(\)|\{\}))\s*;)")
        + comments + QStringLiteral(R"(\s*\})"));
    static const QRegularExpression tryOpen(QStringLiteral(R"(\btry\s*\{)"));
    QList<int> lines;
    for (auto m = defaulting.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        const QString before = text.left(match.capturedStart());
        const qsizetype at = before.lastIndexOf(tryOpen);
        if (at >= 0 && before.mid(at).contains(QLatin1String("std::rethrow_exception(")))
            continue;
        lines << int(before.count(QLatin1Char('\n'))) + 1;
    }
    return lines;
}

// Both shapes of a swallowed failure, in line order.
QList<int> swallowedFailureLines(const QString &text)
{
    QList<int> lines = silentCatchLines(text) + defaultingCatchLines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Lines of text where a lambda taking an exception_ptr only forwards it to
// one function: a copy of a failure rule that has a name (publicFailure,
// localFailure, exceptionMessage ...) to hand over instead.
QList<int> forwardingRuleLambdaLines(const QString &text)
{
    static const QRegularExpression forwarding(
        QStringLiteral(R"(\[[^\]]*\]\s*\(\s*const\s+std::exception_ptr\s*&\s*(\w+)\s*\)\s*(->\s*QString\s*)?)"
                       R"(\{\s*return\s+[\w:]+\s*\(([^;()]*\b\1\b[^;()]*)\)\s*;\s*\})"));
    return layerCheckMatchLines(forwarding, text);
}

// Lines of text that call QCoro::waitFor, outside a // comment: it swallows
// a task's failure and waits forever, where waitForTask rethrows it.
QList<int> waitForCallLines(const QString &text)
{
    static const QRegularExpression call(QStringLiteral(R"(\bQCoro::waitFor\s*\()"));
    QList<int> lines;
    const QStringList all = text.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        if (call.match(all[i].section(QStringLiteral("//"), 0, 0)).hasMatch())
            lines << i + 1;
    }
    return lines;
}

// Lines of text with a using-directive at file scope (in the first column,
// also inside a namespace block): in a unity batch it reaches every file
// after it.
QList<int> fileWideUsingNamespaceLines(const QString &text)
{
    static const QRegularExpression directive(QStringLiteral(R"(^using\s+namespace\b)"),
                                              QRegularExpression::MultilineOption);
    return layerCheckMatchLines(directive, text);
}

// Lines of a ui/ header that declare a callback member (defined with the
// body-length check below, which reads code the same way).
QList<int> callbackMemberLines(const QString &source);

// "path:line" for each line that find names in the .h and .cpp files below
// root, except the file at the relative path allowed; *files counts the
// files read.
QStringList layerCheckFindings(const QString &root, QList<int> (*find)(const QString &), int *files,
                               const QString &allowed = {})
{
    QStringList found;
    *files = 0;
    for (const QString &path : layerIncludeSources(root)) {
        if (path == allowed)
            continue;
        QFile file(root + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read %1").arg(path)};
        ++*files;
        for (int line : find(QString::fromUtf8(file.readAll())))
            found << QStringLiteral("%1:%2").arg(path).arg(line);
    }
    return found;
}

// Every feature folder has one shape, and a file's folder says its target:
// domain/, data/ and presentation/ are <name>_core, ui/ is <name>_ui, and a
// folder <part>/ beside them holds the GUI-free layers <name>_<part> and
// <name>_<part>_… the feature's CMakeLists.txt makes with app_library.
const QStringList kFeatureShapeEntries = {QStringLiteral("README.md"),    QStringLiteral("CMakeLists.txt"),
                                          QStringLiteral("domain"),       QStringLiteral("data"),
                                          QStringLiteral("presentation"), QStringLiteral("ui")};

// The feature folders below root (a src/features tree), sorted.
QStringList featureShapeFeatures(const QString &root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The calls app_library(name …) of a feature's CMakeLists.txt, each as its words.
QList<QStringList> featureShapeLibraryCalls(const QString &cmakeText)
{
    static const QRegularExpression comment(QStringLiteral(R"(#[^\n]*)"));
    static const QRegularExpression call(QStringLiteral(R"(\bapp_library\(([^)]*)\))"));
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    QString text = cmakeText;
    text.remove(comment);
    QList<QStringList> calls;
    for (auto m = call.globalMatch(text); m.hasNext();)
        calls << m.next().captured(1).split(blanks, Qt::SkipEmptyParts);
    return calls;
}

QString featureShapeCMakeText(const QString &root, const QString &feature)
{
    QFile file(root + QLatin1Char('/') + feature + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Whether library (an app_library of feature) is a layer of the folder part.
bool featureShapeLayerOfFolder(const QString &feature, const QString &library, const QString &part)
{
    const QString name = feature + QLatin1Char('_') + part;
    return library == name || library.startsWith(name + QLatin1Char('_'));
}

// The folders of the feature's own layers: every top folder the sources of
// its app_library calls lie in and that the library's name says.
QStringList featureShapeLayerFolders(const QString &root, const QString &feature)
{
    QStringList folders;
    for (const QStringList &words : featureShapeLibraryCalls(featureShapeCMakeText(root, feature))) {
        for (const QString &word : words.mid(1)) {
            const QString part = word.section(QLatin1Char('/'), 0, 0);
            if (word.contains(QLatin1Char('/')) && !kFeatureShapeEntries.contains(part)
                && featureShapeLayerOfFolder(feature, words.value(0), part) && !folders.contains(part))
                folders << part;
        }
    }
    return folders;
}

// "feature: entry (not part of a feature)" for each top-level entry of a
// feature beside README.md, CMakeLists.txt, the four folders and the
// folders of its own layers.
QStringList featureShapeStrayEntries(const QString &root)
{
    QStringList found;
    for (const QString &feature : featureShapeFeatures(root)) {
        const QStringList layerFolders = featureShapeLayerFolders(root, feature);
        const QFileInfoList entries =
            QDir(root + QLatin1Char('/') + feature).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // A folder without files is what a move leaves behind; git holds none.
            if (entry.isDir()
                && !QDirIterator(entry.filePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext())
                continue;
            const bool isFileEntry = entry.fileName() == u"README.md" || entry.fileName() == u"CMakeLists.txt";
            const bool allowed = (kFeatureShapeEntries.contains(entry.fileName()) && entry.isDir() != isFileEntry)
                                 || (entry.isDir() && layerFolders.contains(entry.fileName()));
            if (!allowed)
                found << QStringLiteral("%1: %2 (not part of a feature)").arg(feature, entry.fileName());
        }
    }
    return found;
}

// "feature: path:line includes header (widgets outside ui/)" for each file of a
// feature outside its ui/ folder that includes a Qt Widgets header or a header
// under some feature's ui/.
QStringList featureShapeWidgetIncludes(const QString &root)
{
    static const QRegularExpression qtWidgets(QStringLiteral(R"(^\s*#\s*include\s*<(QtWidgets(/[^>]*)?)>)"));
    static const QRegularExpression featureUi(QStringLiteral(R"(^features/[^/]+/ui/)"));
    QStringList found;
    for (const QString &feature : featureShapeFeatures(root)) {
        const QString folder = root + QLatin1Char('/') + feature;
        for (const QString &path : layerIncludeSources(folder)) {
            if (path.startsWith(QLatin1String("ui/")))
                continue;
            QFile file(folder + QLatin1Char('/') + path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                return {QStringLiteral("cannot read %1/%2").arg(feature, path)};
            QTextStream in(&file);
            for (int number = 1; !in.atEnd(); ++number) {
                const QString line = in.readLine();
                const QRegularExpressionMatch widgets = qtWidgets.match(line);
                if (widgets.hasMatch()) {
                    found << QStringLiteral("%1: %2:%3 includes %4 (widgets outside ui/)")
                                 .arg(feature, path)
                                 .arg(number)
                                 .arg(widgets.captured(1));
                }
            }
            for (const LayerQuotedInclude &include : layerQuotedIncludes(folder + QLatin1Char('/') + path)) {
                if (featureUi.match(include.header).hasMatch()) {
                    found << QStringLiteral("%1: %2:%3 includes %4 (widgets outside ui/)")
                                 .arg(feature, path)
                                 .arg(include.line)
                                 .arg(include.header);
                }
            }
        }
    }
    return found;
}

// The words of the add_feature(...) call of a feature's CMakeLists.txt, with
// ${name} replaced by the words set(name …) gave it; empty without a call.
QStringList featureShapeAddFeatureWords(const QString &cmakeText)
{
    static const QRegularExpression comment(QStringLiteral(R"(#[^\n]*)"));
    static const QRegularExpression setCall(QStringLiteral(R"(\bset\(\s*(\w+)\s+([^)]*)\))"));
    static const QRegularExpression call(QStringLiteral(R"(\badd_feature\(([^)]*)\))"));
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    static const QRegularExpression reference(QStringLiteral(R"(\$\{(\w+)\})"));
    QString text = cmakeText;
    text.remove(comment);
    QHash<QString, QStringList> variables;
    for (auto m = setCall.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        variables.insert(match.captured(1), match.captured(2).split(blanks, Qt::SkipEmptyParts));
    }
    const QRegularExpressionMatch found = call.match(text);
    if (!found.hasMatch())
        return {};
    QStringList words;
    for (const QString &word : found.captured(1).split(blanks, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch whole = reference.match(word);
        if (whole.hasMatch() && whole.capturedLength() == word.size() && variables.contains(whole.captured(1))) {
            words += variables.value(whole.captured(1));
            continue;
        }
        QString expanded = word;
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            expanded.replace(QStringLiteral("${%1}").arg(it.key()), it.value().join(QLatin1Char(' ')));
        words << expanded;
    }
    return words;
}

// "feature: path (UI_SOURCES outside ui/)" or "(CORE_SOURCES under ui/)" for
// each source of a feature's add_feature call listed in the wrong folder.
QStringList featureShapeMisplacedSources(const QString &root)
{
    static const QStringList keywords = {QStringLiteral("CORE_SOURCES"),     QStringLiteral("UI_SOURCES"),
                                         QStringLiteral("CORE_LIBS"),        QStringLiteral("UI_LIBS"),
                                         QStringLiteral("CORE_PCH_HEADERS"), QStringLiteral("UI_PCH_HEADERS")};
    QStringList found;
    for (const QString &feature : featureShapeFeatures(root)) {
        const QString text = featureShapeCMakeText(root, feature);
        const QStringList words = featureShapeAddFeatureWords(text);
        QString section;
        for (const QString &word : words.mid(1)) {
            if (keywords.contains(word)) {
                section = word;
                continue;
            }
            const bool underUi = word.startsWith(QLatin1String("ui/"));
            if (section == u"UI_SOURCES" && !underUi)
                found << QStringLiteral("%1: %2 (UI_SOURCES outside ui/)").arg(feature, word);
            else if (section == u"CORE_SOURCES" && underUi)
                found << QStringLiteral("%1: %2 (CORE_SOURCES under ui/)").arg(feature, word);
        }
        // The feature's own layers: GUI-free, each source in the folder its name says.
        for (const QStringList &library : featureShapeLibraryCalls(text)) {
            const QString name = library.value(0);
            if (!library.contains(QStringLiteral("NO_WIDGETS")))
                found << QStringLiteral("%1: %2 (a layer of its own with widgets)").arg(feature, name);
            bool inSources = false;
            for (const QString &word : library.mid(1)) {
                if (word == u"SOURCES" || word == u"LIBS" || word == u"NO_WIDGETS") {
                    inSources = word == u"SOURCES";
                    continue;
                }
                if (inSources && !featureShapeLayerOfFolder(feature, name, word.section(QLatin1Char('/'), 0, 0)))
                    found << QStringLiteral("%1: %2 (%3 outside its folder)").arg(feature, word, name);
            }
        }
    }
    return found;
}

// All three checks of the feature shape below root, in that order.
QStringList featureShapeFindings(const QString &root)
{
    return featureShapeStrayEntries(root) + featureShapeWidgetIncludes(root) + featureShapeMisplacedSources(root);
}
} // namespace

class TestLayerIncludes final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layerOfPath_data();
    void layerOfPath();
    void refusal_data();
    void refusal();
    void findsEveryUpwardInclude();
    void findsWidgetHeadersInGuiFreeSources();
    void findsFeaturesThatIncludeEachOther_data();
    void findsFeaturesThatIncludeEachOther();
    void sourceTreeIncludesPointDown();
    void sourceTreeFeaturesIncludeOneWay();
    void guiFreeLayersIncludeNoWidgetHeader();
    void providerHeadersOnlyDeclare();
    void silentCatch_data();
    void silentCatch();
    void defaultingCatch_data();
    void defaultingCatch();
    void sourceTreeSwallowsNoFailure();
    void forwardingRuleLambda_data();
    void forwardingRuleLambda();
    void sourceTreeCopiesNoFailureRule();
    void plantedLines_data();
    void plantedLines();
    void testsWaitThroughTheHelper();
    void sourceTreeBringsInNoNamespace();
    void featureShape_data();
    void featureShape();
    void sourceTreeFeaturesKeepTheirShape();
    void automationKeysLiveInTheTable();
    void sourceTreeUiKeepsNoCallbackMember();
    void bodyLengths_data();
    void bodyLengths();
    void sourceTreeBodiesStayShort();
    void docsNameRegisteredChecks();
};

void TestLayerIncludes::layerOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("layer");
    // clang-format off
    QTest::newRow("base") << "base/errors.h" << "base";
    QTest::newRow("core area") << "core/state/providers.h" << "core";
    QTest::newRow("engine inside platform") << "platform/pdf_engine/engine_job.cpp" << "platform";
    QTest::newRow("protocol") << "protocol/wire/encoding.h" << "protocol";
    QTest::newRow("package") << "packages/pagewright/ops/pdf.h" << "packages";
    QTest::newRow("feature") << "features/settings/ui/pages/licenses_page.h" << "features";
    QTest::newRow("app") << "app/bootstrap_app.h" << "app";
    QTest::newRow("generated message") << "tessaramundelion/facade/speech/speech.pb.h" << "";
    QTest::newRow("header beside the file") << "engine_wire.h" << "";
    QTest::newRow("folder name only as prefix") << "corelib/x.h" << "";
    QTest::newRow("leading slash") << "/core/x.h" << "";
    // clang-format on
}

void TestLayerIncludes::layerOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, layer);
    QCOMPARE(layerIncludeLayerOf(path), layer);
}

void TestLayerIncludes::refusal_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("refusal");
    // clang-format off
    QTest::newRow("own layer") << "core" << "core" << "";
    QTest::newRow("core on base") << "core" << "base" << "";
    QTest::newRow("core on platform") << "core" << "platform" << "";
    QTest::newRow("core on protocol") << "core" << "protocol" << "";
    QTest::newRow("platform on base") << "platform" << "base" << "";
    QTest::newRow("package on core") << "packages" << "core" << "";
    QTest::newRow("package on platform") << "packages" << "platform" << "";
    QTest::newRow("feature on package") << "features" << "packages" << "";
    QTest::newRow("app on feature") << "app" << "features" << "";
    QTest::newRow("base on core") << "base" << "core" << "up";
    QTest::newRow("platform on core") << "platform" << "core" << "up";
    QTest::newRow("protocol on core") << "protocol" << "core" << "up";
    QTest::newRow("core on feature") << "core" << "features" << "up";
    QTest::newRow("core on package") << "core" << "packages" << "up";
    QTest::newRow("package on feature") << "packages" << "features" << "up";
    QTest::newRow("feature on app") << "features" << "app" << "up";
    QTest::newRow("platform on protocol") << "platform" << "protocol" << "sideways";
    QTest::newRow("protocol on platform") << "protocol" << "platform" << "sideways";
    QTest::newRow("no layer included") << "core" << "" << "";
    QTest::newRow("no layer including") << "" << "features" << "";
    // clang-format on
}

void TestLayerIncludes::refusal()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refusal);
    QCOMPARE(layerIncludeRefusal(from, to), refusal);
}

void TestLayerIncludes::findsEveryUpwardInclude()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString src = root.path();
    writeLayerIncludeFile(src, QStringLiteral("core/i18n/languages.cpp"),
                          "#include \"core/i18n/languages.h\"\n\n"
                          "#include \"base/errors.h\"\n"
                          "#include \"features/settings/data/store.h\"\n"
                          "#include \"platform/platform.h\"\n"
                          "// #include \"app/commented_out.h\"\n"
                          "#include <features/angle_brackets_are_not_ours.h>\n");
    writeLayerIncludeFile(
        src, QStringLiteral("platform/seam.h"),
        "#pragma once\n#  include \"protocol/wire/encoding.h\"\n#include \"tessaramundelion/m.pb.h\"\n");
    writeLayerIncludeFile(src, QStringLiteral("base/errors.cpp"),
                          "#include \"base/errors.h\"\n#include\"core/log/log.h\"\n");
    writeLayerIncludeFile(src, QStringLiteral("features/a/a.cpp"),
                          "#include \"features/b/b.h\"\n#include \"packages/p/p.h\"\n#include \"app/entry.h\"\n");
    writeLayerIncludeFile(src, QStringLiteral("app/entry.cpp"), "#include \"features/a/a.h\"\n");
    writeLayerIncludeFile(src, QStringLiteral("core/notes.txt"), "#include \"features/a/a.h\"\n");

    int seen = 0;
    const QStringList violations = layerIncludeViolations(src, &seen);
    QCOMPARE(seen, 5);
    const QStringList expected = {
        QStringLiteral("base/errors.cpp:2 includes core/log/log.h (base → core, up)"),
        QStringLiteral("core/i18n/languages.cpp:4 includes features/settings/data/store.h (core → features, up)"),
        QStringLiteral("features/a/a.cpp:3 includes app/entry.h (features → app, up)"),
        QStringLiteral("platform/seam.h:2 includes protocol/wire/encoding.h (platform → protocol, sideways)"),
    };
    QCOMPARE(violations, expected);
}

void TestLayerIncludes::findsWidgetHeadersInGuiFreeSources()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString src = root.path();
    writeLayerIncludeFile(src, QStringLiteral("features/a/providers/a_providers.cpp"),
                          "#include \"features/a/providers/a_providers.h\"\n"
                          "#include \"features/a/pages/a_page.h\"\n"
                          "#include \"features/a/shared.h\"\n");
    writeLayerIncludeFile(src, QStringLiteral("features/a/pages/a_page.cpp"),
                          "#include \"features/a/pages/a_page.h\"\n");
    writeLayerIncludeFile(src, QStringLiteral("listing.txt"),
                          "gui-free a_core features/a/providers/a_providers.cpp\n"
                          "gui-free a_core features/a/providers/a_providers.h\n"
                          "gui-free a_core features/a/shared.h\n"
                          "widgets a_ui features/a/pages/a_page.cpp\n"
                          "widgets a_ui features/a/pages/a_page.h\n"
                          "widgets a_ui features/a/shared.h\n");
    const QStringList expected = {QStringLiteral(
        "features/a/providers/a_providers.cpp:2 (a_core) includes features/a/pages/a_page.h of the widget layer a_ui")};
    QCOMPARE(layerWidgetIncludesOfGuiFreeSources(src, src + QStringLiteral("/listing.txt")), expected);
}

void TestLayerIncludes::findsFeaturesThatIncludeEachOther_data()
{
    // Each planted file is "path|text".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("cycles");
    // clang-format off
    QTest::newRow("each way once")
        << QStringList{QStringLiteral("features/a/a.cpp|#include \"features/a/a.h\"\n#include \"features/b/b.h\"\n"),
                       QStringLiteral("features/b/data/b.h|#pragma once\n#  include \"features/a/a.h\"\n")}
        << QStringList{QStringLiteral("a ↔ b: features/a/a.cpp:2 includes features/b/b.h; "
                                      "features/b/data/b.h:2 includes features/a/a.h")};
    QTest::newRow("first include of each direction named")
        << QStringList{QStringLiteral("features/a/a.cpp|#include \"features/b/one.h\"\n#include \"features/b/two.h\"\n"),
                       QStringLiteral("features/a/a.h|#include \"features/b/three.h\"\n"),
                       QStringLiteral("features/b/b.cpp|\n\n#include \"features/a/a.h\"\n")}
        << QStringList{QStringLiteral("a ↔ b: features/a/a.cpp:1 includes features/b/one.h; "
                                      "features/b/b.cpp:3 includes features/a/a.h")};
    QTest::newRow("two pairs, sorted")
        << QStringList{QStringLiteral("features/d/d.cpp|#include \"features/c/c.h\"\n"),
                       QStringLiteral("features/c/c.cpp|#include \"features/d/d.h\"\n"),
                       QStringLiteral("features/b/b.cpp|#include \"features/a/a.h\"\n"),
                       QStringLiteral("features/a/a.cpp|#include \"features/b/b.h\"\n")}
        << QStringList{QStringLiteral("a ↔ b: features/a/a.cpp:1 includes features/b/b.h; "
                                      "features/b/b.cpp:1 includes features/a/a.h"),
                       QStringLiteral("c ↔ d: features/c/c.cpp:1 includes features/d/d.h; "
                                      "features/d/d.cpp:1 includes features/c/c.h")};
    QTest::newRow("one way")
        << QStringList{QStringLiteral("features/shell/router.cpp|#include \"features/llm/page.h\"\n"),
                       QStringLiteral("features/llm/page.cpp|#include \"features/llm/page.h\"\n#include \"core/onboarding/p.h\"\n")}
        << QStringList{};
    QTest::newRow("commented out or angle brackets")
        << QStringList{QStringLiteral("features/a/a.cpp|#include \"features/b/b.h\"\n"),
                       QStringLiteral("features/b/b.cpp|// #include \"features/a/a.h\"\n#include <features/a/a.h>\n")}
        << QStringList{};
    QTest::newRow("other layers are not features")
        << QStringList{QStringLiteral("features/a/a.cpp|#include \"app/entry.h\"\n#include \"core/x.h\"\n"),
                       QStringLiteral("app/entry.cpp|#include \"features/a/a.h\"\n"),
                       QStringLiteral("core/x.cpp|#include \"features/a/a.h\"\n")}
        << QStringList{};
    QTest::newRow("a name as prefix of another")
        << QStringList{QStringLiteral("features/llm/a.cpp|#include \"features/llm_tools/b.h\"\n"),
                       QStringLiteral("features/llm_tools/b.cpp|#include \"features/llm/a.h\"\n")}
        << QStringList{QStringLiteral("llm ↔ llm_tools: features/llm/a.cpp:1 includes features/llm_tools/b.h; "
                                      "features/llm_tools/b.cpp:1 includes features/llm/a.h")};
    // clang-format on
}

void TestLayerIncludes::findsFeaturesThatIncludeEachOther()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, cycles);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &planted : files) {
        const qsizetype bar = planted.indexOf(QLatin1Char('|'));
        writeLayerIncludeFile(root.path(), planted.left(bar), planted.mid(bar + 1).toUtf8());
    }
    QCOMPARE(layerIncludeFeatureCycles(root.path()), cycles);
}

void TestLayerIncludes::sourceTreeIncludesPointDown()
{
    const QString src = QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR);
    QVERIFY2(QFileInfo::exists(src + QStringLiteral("/core/state/providers.h")), qPrintable(src));
    int seen = 0;
    const QStringList violations = layerIncludeViolations(src, &seen);
    QVERIFY2(seen > 1000, qPrintable(QString::number(seen)));
    QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("\n") + violations.join(QLatin1Char('\n'))));
}

// Two features that include each other are one feature in two folders: what
// both need moves down into core or into the lower of the two.
void TestLayerIncludes::sourceTreeFeaturesIncludeOneWay()
{
    const QString src = QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR);
    QVERIFY2(QFileInfo::exists(src + QStringLiteral("/features/shell/README.md")), qPrintable(src));
    const QStringList cycles = layerIncludeFeatureCycles(src);
    QVERIFY2(cycles.isEmpty(), qPrintable(QStringLiteral("\n") + cycles.join(QLatin1Char('\n'))));
}

void TestLayerIncludes::guiFreeLayersIncludeNoWidgetHeader()
{
    const QString src = QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR);
    const QString listing = QStringLiteral(ORVANE_LAYER_CHECK_LISTING);
    QFile file(listing);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(listing));
    QVERIFY2(file.readAll().count("\ngui-free ") > 500, "the listing names too few GUI-free sources");
    const QStringList violations = layerWidgetIncludesOfGuiFreeSources(src, listing);
    QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("\n") + violations.join(QLatin1Char('\n'))));
}

// A provider defined in a header compiles its whole element in every file
// that includes it; headers declare providers and one .cpp defines each.
void TestLayerIncludes::providerHeadersOnlyDeclare()
{
    const QString src = QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR);
    static const QRegularExpression definition(
        QStringLiteral(R"(^\s*inline\s+const\s+[\w:]*(Provider|Family)\b[^&;]*?\s(\w+)\s*(\{|\(|;|=))"),
        QRegularExpression::MultilineOption);
    QStringList found;
    int headers = 0;
    QDirIterator it(src, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++headers;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = definition.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            found << QStringLiteral("%1: %2").arg(QDir(src).relativeFilePath(path), match.captured(2));
        }
    }
    QVERIFY2(headers > 500, qPrintable(QString::number(headers)));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
}

void TestLayerIncludes::silentCatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("empty") << "try {\n  f();\n} catch (...) {\n}\n" << QList<int>{3};
    QTest::newRow("one line") << "try { f(); } catch (...) { }" << QList<int>{1};
    QTest::newRow("comment only") << "try { f(); }\ncatch (const E &) {\n  // fine\n}\n" << QList<int>{2};
    QTest::newRow("block comment") << "try { f(); } catch (...) { /* later */ }" << QList<int>{1};
    QTest::newRow("second of two") << "try { f(); } catch (const A &) { g(); } catch (...) {}" << QList<int>{1};
    QTest::newRow("logged") << "try { f(); } catch (...) {\n  // why\n  Log::w(x);\n}" << QList<int>{};
    QTest::newRow("returns") << "try { f(); } catch (...) { return {}; }" << QList<int>{};
    QTest::newRow("nested block") << "try { f(); } catch (...) { if (a) { b(); } }" << QList<int>{};
}

void TestLayerIncludes::silentCatch()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QCOMPARE(silentCatchLines(text), lines);
}

void TestLayerIncludes::defaultingCatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");
    // clang-format off
    QTest::newRow("co_return true") << "try {\n  co_await f();\n} catch (...) {\n    co_return true;\n}\n" << QList<int>{3};
    QTest::newRow("empty list") << "try { co_return co_await f(); } catch (...) { co_return QList<LanPeerInfo>(); }"
                                << QList<int>{1};
    QTest::newRow("default record") << "try { return f(); } catch (...) { return Config{}; }" << QList<int>{1};
    QTest::newRow("nullopt") << "try { return f(); } catch (const std::exception &) { return std::nullopt; }"
                             << QList<int>{1};
    QTest::newRow("braces") << "try { return f(); } catch (...) { return {}; }" << QList<int>{1};
    QTest::newRow("number") << "try { return f(); } catch (...) { return -1; }" << QList<int>{1};
    QTest::newRow("logged first") << "try { f(); } catch (...) {\n  Log::w(x, LogError(std::current_exception()));\n  return false;\n}"
                                  << QList<int>{};
    QTest::newRow("a comment is no log") << "try { f(); } catch (...) {\n  // a refusal either way\n  return false;\n}"
                                         << QList<int>{1};
    QTest::newRow("comment lines") << "try {\n  g();\n} catch (const std::exception &) {\n  // Not kept:\n  // the caller says so.\n  return false;\n}"
                                   << QList<int>{3};
    QTest::newRow("block comment") << "try { f(); } catch (...) { /* none either way */ co_return std::nullopt; }"
                                   << QList<int>{1};
    QTest::newRow("comment after the value") << "try { f(); } catch (const std::exception &e) {\n  return {}; // empty\n}"
                                             << QList<int>{1};
    QTest::newRow("logged after a comment")
        << "try { f(); } catch (const std::exception &e) {\n  // as if none\n  Log::i(x, LogError(e));\n  return std::nullopt;\n}"
        << QList<int>{};
    QTest::newRow("a comment and a step") << "try { f(); } catch (...) {\n  // undo\n  m_open = false;\n  return false;\n}"
                                          << QList<int>{};
    QTest::newRow("carries the failure") << "try { f(); } catch (...) { return failed(std::current_exception()); }"
                                         << QList<int>{};
    QTest::newRow("a text") << "try { f(); } catch (const E &e) { return e.message(); }" << QList<int>{};
    QTest::newRow("a named failure") << "try { f(); } catch (const MissingPluginException &) { return std::nullopt; }"
                                     << QList<int>{};
    QTest::newRow("sorts a failure it was handed")
        << "try {\n  std::rethrow_exception(error);\n} catch (const E &) {\n  return true;\n} catch (...) {\n  return false;\n}"
        << QList<int>{};
    QTest::newRow("after a try that sorted")
        << "try { std::rethrow_exception(e); } catch (...) { return g(); }\ntry { f(); } catch (...) { return 0; }"
        << QList<int>{2};
    // clang-format on
}

void TestLayerIncludes::defaultingCatch()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QCOMPARE(defaultingCatchLines(text), lines);
}

// A caught failure is handled, logged or turned into a value that says it,
// never dropped nor read as an ordinary answer.
void TestLayerIncludes::sourceTreeSwallowsNoFailure()
{
    int files = 0;
    const QStringList found =
        layerCheckFindings(QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR), swallowedFailureLines, &files);
    QVERIFY2(files > 1000, qPrintable(QString::number(files)));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
}

void TestLayerIncludes::forwardingRuleLambda_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");
    // clang-format off
    QTest::newRow("public rule") << "awaitOutcome(t(),\n    [](const std::exception_ptr &error) { return publicErrorMessage(error); });"
                                 << QList<int>{2};
    QTest::newRow("with captures") << "[container, path](const std::exception_ptr &e) { return localFailureText(container, e, path); }"
                                   << QList<int>{1};
    QTest::newRow("return type") << "[](const std::exception_ptr &e) -> QString { return exceptionTextForm(e); }"
                                 << QList<int>{1};
    QTest::newRow("the named rule") << "awaitOutcome(t(), publicFailure);" << QList<int>{};
    QTest::newRow("adds a prefix") << "[prefix](const std::exception_ptr &error) { return prefix + errorText(error); }"
                                   << QList<int>{};
    QTest::newRow("fixed text") << "[text](const std::exception_ptr &) { return text; }" << QList<int>{};
    QTest::newRow("does more") << "[](const std::exception_ptr &e) { Log::w(x, e); return text(e); }" << QList<int>{};
    // clang-format on
}

void TestLayerIncludes::forwardingRuleLambda()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    QCOMPARE(forwardingRuleLambdaLines(text), lines);
}

// A failure rule is written once and handed over by its name; only the
// factory of the local rule, which binds the page's tables and file, wraps it.
void TestLayerIncludes::sourceTreeCopiesNoFailureRule()
{
    int files = 0;
    const QStringList found = layerCheckFindings(QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR),
                                                 forwardingRuleLambdaLines, &files,
                                                 QStringLiteral("core/i18n/local_failure_text.cpp"));
    QVERIFY2(files > 1000, qPrintable(QString::number(files)));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
}

// Each row names its check: "waitFor" (waitForCallLines), "using"
// (fileWideUsingNamespaceLines) or "callback" (callbackMemberLines). The
// waitFor call is written in two pieces here so this file does not hold it.
void TestLayerIncludes::plantedLines_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lines");
    const QString waitFor = QStringLiteral("waitFor");
    // clang-format off
    QTest::newRow("call") << waitFor << "const int n = QCoro::wait" "For(count());\n" << QList<int>{1};
    QTest::newRow("call on a later line") << waitFor << "f();\n\n    QCoro::wait" "For(service.clear());\n"
                                          << QList<int>{3};
    QTest::newRow("space before the parenthesis") << waitFor << "QCoro::wait" "For (task);" << QList<int>{1};
    QTest::newRow("inside an assertion") << waitFor << "QCOMPARE(QCoro::wait" "For(t()), 3);\n" << QList<int>{1};
    QTest::newRow("call before a comment") << waitFor << "x(); QCoro::wait" "For(t()); // why\n" << QList<int>{1};
    QTest::newRow("call in a comment") << waitFor << "// QCoro::wait" "For(t()) never returns on a throw\n"
                                       << QList<int>{};
    QTest::newRow("call in a comment after code") << waitFor << "waitForTask(t()); // not QCoro::wait" "For(t())\n"
                                                  << QList<int>{};
    QTest::newRow("the helper") << waitFor << "waitForTask(t());\n" << QList<int>{};
    QTest::newRow("named without a call") << waitFor << "QCoro::wait" "For swallows it\n" << QList<int>{};
    QTest::newRow("another QCoro wait") << waitFor << "QCoro::wait" "ForSignal(object, &O::done);\n" << QList<int>{};
    // clang-format on
    const QString using_ = QStringLiteral("using");
    QTest::newRow("literals") << using_ << "#include <chrono>\n\nusing namespace std::chrono_literals;\n"
                              << QList<int>{3};
    QTest::newRow("helper namespaces") << using_ << "using namespace PdfWork;\nusing namespace pdf_work_parts;\n"
                                       << QList<int>{1, 2};
    QTest::newRow("inside an anonymous namespace")
        << using_ << "namespace {\n\nusing namespace std::chrono_literals;\n\n}\n"
        << QList<int>{3};
    QTest::newRow("extra spaces") << using_ << "using  namespace\tx;\n" << QList<int>{1};
    QTest::newRow("in a function") << using_ << "void f()\n{\n    using namespace std::chrono_literals;\n}\n"
                                   << QList<int>{};
    QTest::newRow("using in a comment") << using_ << "// using namespace x; is refused\n" << QList<int>{};
    QTest::newRow("namespace alias") << using_ << "namespace lanpb = tessaramundelion::facade::lan;\n" << QList<int>{};
    QTest::newRow("type alias") << using_ << "using Delay = std::chrono::milliseconds;\n" << QList<int>{};
    QTest::newRow("using-declaration") << using_ << "using std::swap;\n" << QList<int>{};
    QTest::newRow("a name that starts the same") << using_ << "using namespaces = int;\n" << QList<int>{};
    const QString callback = QStringLiteral("callback");
    QTest::newRow("callback: member") << callback << "class A {\n    std::function<void()> m_onTap;\n};\n"
                                      << QList<int>{2};
    QTest::newRow("callback: with arguments")
        << callback << "    std::function<void(const QList<int> &, bool)> m_done;\n"
        << QList<int>{1};
    QTest::newRow("callback: options field, defaulted")
        << callback
        << "struct O {\n    bool a = true;\n    std::function<void()> onSuccess = {};\n    std::function<void()> b{};\n};\n"
        << QList<int>{3, 4};
    QTest::newRow("callback: query") << callback << "    std::function<double(const QSize &)> m_firstHeight;\n"
                                     << QList<int>{};
    QTest::newRow("callback: factory") << callback << "    std::function<QWidget *(int)> m_buildCard;\n"
                                       << QList<int>{};
    QTest::newRow("callback: coroutine") << callback << "    std::function<QCoro::Task<>()> cancelRun;\n"
                                         << QList<int>{};
    QTest::newRow("callback: parameter")
        << callback << "    A(const ThemeData &theme,\n      std::function<void()> onTap, QWidget *parent = nullptr);\n"
        << QList<int>{};
    QTest::newRow("callback: defaulted parameter")
        << callback << "    void open(QWidget *w,\n              std::function<void()> closed = {});\n"
        << QList<int>{};
    QTest::newRow("callback: alias") << callback << "    using Done = std::function<void(bool)>;\n" << QList<int>{};
    QTest::newRow("callback: function") << callback << "    std::function<void()> makeHandler();\n" << QList<int>{};
    QTest::newRow("callback: commented") << callback << "    // std::function<void()> m_old;\n" << QList<int>{};
}

void TestLayerIncludes::plantedLines()
{
    QFETCH(QString, check);
    QFETCH(QString, text);
    QFETCH(QList<int>, lines);
    const auto find = check == QLatin1String("waitFor") ? waitForCallLines
                      : check == QLatin1String("using") ? fileWideUsingNamespaceLines
                                                        : callbackMemberLines;
    QCOMPARE(find(text), lines);
}

// A test waits for a task with waitForTask, which rethrows its failure.
void TestLayerIncludes::testsWaitThroughTheHelper()
{
    const QString tests = QStringLiteral(ORVANE_LAYER_CHECK_TESTS_DIR);
    QVERIFY2(QFileInfo::exists(tests + QStringLiteral("/support/wait_for_task.h")), qPrintable(tests));
    int files = 0;
    const QStringList found =
        layerCheckFindings(tests, waitForCallLines, &files, QStringLiteral("support/wait_for_task.h"));
    QVERIFY2(files > 300, qPrintable(QString::number(files)));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
}

// Files of a unity batch share one translation unit, so a file-wide using
// reaches the files after it: names are qualified, aliased or brought in
// inside the function that uses them.
void TestLayerIncludes::sourceTreeBringsInNoNamespace()
{
    int files = 0;
    const QStringList found =
        layerCheckFindings(QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR), fileWideUsingNamespaceLines, &files);
    QVERIFY2(files > 1000, qPrintable(QString::number(files)));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
}

// Each planted file is "path|text" ("path/|" an empty folder), paths below a
// features/ folder; a clean feature "a" is planted beside them in every row.
void TestLayerIncludes::featureShape_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("the shape") << QStringList{} << QStringList{};
    QTest::newRow("odd top-level folder") << QStringList{QStringLiteral("b/gpu/presentation/cards.h|#pragma once\n"),
                                                         QStringLiteral("b/CMakeLists.txt|add_feature(b)\n")}
                                          << QStringList{QStringLiteral("b: gpu (not part of a feature)")};
    QTest::newRow("folder a move left empty")
        << QStringList{QStringLiteral("b/software/presentation/|")} << QStringList{};
    QTest::newRow("file beside the folders")
        << QStringList{QStringLiteral("b/b_models.h|#pragma once\n"), QStringLiteral("b/ui|not a folder\n")}
        << QStringList{QStringLiteral("b: b_models.h (not part of a feature)"),
                       QStringLiteral("b: ui (not part of a feature)")};
    QTest::newRow("widgets header outside ui")
        << QStringList{QStringLiteral("b/presentation/screens/b_rules.cpp|#include <QtCore/QString>\n"
                                      "#include <QtWidgets/QLabel>\n"),
                       QStringLiteral("b/data/b_store.h|#  include <QtWidgets>\n"),
                       QStringLiteral("b/ui/b_page.cpp|#include <QtWidgets/QWidget>\n")}
        << QStringList{QStringLiteral("b: data/b_store.h:1 includes QtWidgets (widgets outside ui/)"),
                       QStringLiteral("b: presentation/screens/b_rules.cpp:2 includes QtWidgets/QLabel "
                                      "(widgets outside ui/)")};
    QTest::newRow("ui header outside ui")
        << QStringList{QStringLiteral("b/presentation/providers/b.cpp|#include \"features/b/presentation/b.h\"\n"
                                      "#include \"features/a/ui/a_page.h\"\n"),
                       QStringLiteral("b/ui/b_page.cpp|#include \"features/a/ui/a_page.h\"\n")}
        << QStringList{QStringLiteral("b: presentation/providers/b.cpp:2 includes features/a/ui/a_page.h "
                                      "(widgets outside ui/)")};
    QTest::newRow("ui source outside ui")
        << QStringList{QStringLiteral("b/CMakeLists.txt|# UI_SOURCES presentation/ignored.cpp\n"
                                      "set(pages presentation/pages)\n"
                                      "add_feature(b\n  CORE_SOURCES domain/b.cpp\n  CORE_LIBS core_state\n"
                                      "  UI_SOURCES ui/b_tile.cpp ${pages}/b_page.cpp\n  UI_LIBS Qt6::Widgets)\n")}
        << QStringList{QStringLiteral("b: presentation/pages/b_page.cpp (UI_SOURCES outside ui/)")};
    QTest::newRow("ui sources in a list of their own")
        << QStringList{QStringLiteral("b/CMakeLists.txt|set(b_ui_sources\n  ui/b_page.cpp\n  presentation/b_tile.cpp)\n"
                                      "add_feature(b UI_SOURCES ${b_ui_sources} UI_LIBS Qt6::Widgets)\n")}
        << QStringList{QStringLiteral("b: presentation/b_tile.cpp (UI_SOURCES outside ui/)")};
    QTest::newRow("folder of a layer of its own")
        << QStringList{QStringLiteral("b/CMakeLists.txt|add_feature(b CORE_SOURCES data/b.cpp)\n"
                                      "app_library(b_engine_work NO_WIDGETS SOURCES engine/work.cpp LIBS b_core)\n"
                                      "app_library(b_engine NO_WIDGETS\n  SOURCES engine/e.cpp engine/e.h\n"
                                      "  LIBS b_engine_work)\n"),
                       QStringLiteral("b/engine/e.cpp|#include <QtCore/QString>\n")}
        << QStringList{};
    QTest::newRow("layer of its own astray")
        << QStringList{QStringLiteral("b/CMakeLists.txt|add_feature(b CORE_SOURCES data/b.cpp)\n"
                                      "app_library(b_engine NO_WIDGETS SOURCES engine/e.cpp data/services/e.cpp)\n"
                                      "app_library(b_tiles SOURCES tiles/t.cpp)\n"),
                       QStringLiteral("b/engine/e.cpp|#include <QtWidgets/QWidget>\n"),
                       QStringLiteral("b/tiles/t.cpp|#pragma once\n"), QStringLiteral("b/pdf/p.cpp|#pragma once\n")}
        << QStringList{QStringLiteral("b: pdf (not part of a feature)"),
                       QStringLiteral("b: engine/e.cpp:1 includes QtWidgets/QWidget (widgets outside ui/)"),
                       QStringLiteral("b: data/services/e.cpp (b_engine outside its folder)"),
                       QStringLiteral("b: b_tiles (a layer of its own with widgets)")};
    QTest::newRow("core source under ui")
        << QStringList{QStringLiteral("b/CMakeLists.txt|add_feature(b CORE_SOURCES ui/b_rules.cpp data/b.cpp\n"
                                      "  UI_SOURCES ui/b_page.cpp)\n")}
        << QStringList{QStringLiteral("b: ui/b_rules.cpp (CORE_SOURCES under ui/)")};
}

void TestLayerIncludes::featureShape()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, findings);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QStringList clean = {
        QStringLiteral("a/README.md|# A\n"),
        QStringLiteral("a/CMakeLists.txt|add_feature(a\n  CORE_SOURCES domain/a.h presentation/a.cpp\n"
                       "  UI_SOURCES ui/a_page.cpp ui/a_page.h)\n"),
        QStringLiteral("a/domain/a.h|#pragma once\n#include <QtCore/QString>\n"),
        QStringLiteral("a/presentation/a.cpp|#include \"features/a/domain/a.h\"\n"),
        QStringLiteral("a/ui/a_page.h|#include <QtWidgets/QWidget>\n#include \"features/a/ui/a_tile.h\"\n"),
        QStringLiteral("a/data/catalog.json|{}\n"),
    };
    for (const QString &planted : clean + files) {
        const qsizetype bar = planted.indexOf(QLatin1Char('|'));
        if (planted.left(bar).endsWith(QLatin1Char('/')))
            QVERIFY(QDir(root.path()).mkpath(planted.left(bar)));
        else
            writeLayerIncludeFile(root.path(), planted.left(bar), planted.mid(bar + 1).toUtf8());
    }
    QCOMPARE(featureShapeFindings(root.path()), findings);
}

// A feature holds README.md, CMakeLists.txt, domain/, data/, presentation/
// and ui/; only ui/ is widgets, and the CMake list agrees with the folders.
void TestLayerIncludes::sourceTreeFeaturesKeepTheirShape()
{
    const QString features = QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR) + QStringLiteral("/features");
    QVERIFY2(featureShapeFeatures(features).size() > 10, qPrintable(features));
    const QStringList found = featureShapeFindings(features);
    // One line each: the failure message alone would be cut short.
    for (const QString &finding : found)
        qWarning().noquote() << finding;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 findings, listed above").arg(found.size())));
}

namespace {

// One string literal of a C++ source: where it starts and ends, and its text
// as written (escapes kept).
struct AutomationKeyLiteral
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};

// The string literals of source, raw ones included; comments and character
// literals are skipped. code, when given, gets the source with comments and
// literals blanked (line breaks kept), so what is left is code alone.
QList<AutomationKeyLiteral> automationKeyLiterals(const QString &source, QString *code = nullptr)
{
    QList<AutomationKeyLiteral> literals;
    const qsizetype n = source.size();
    if (code)
        *code = source;
    const auto blank = [code, n](qsizetype from, qsizetype to) {
        for (qsizetype k = from; code && k < std::min(to, n); ++k) {
            if ((*code)[k] != QLatin1Char('\n'))
                (*code)[k] = QLatin1Char(' ');
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype from = i;
        const QChar c = source[i];
        if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('/')) {
            const qsizetype eol = source.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol;
            blank(from, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('*')) {
            const qsizetype close = source.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            blank(from, i);
        } else if (c == QLatin1Char('\'')) {
            // A digit separator (1'000) is no character literal.
            if (i > 0 && source[i - 1].isLetterOrNumber() && source[i - 1] != QLatin1Char('u')
                && source[i - 1] != QLatin1Char('U') && source[i - 1] != QLatin1Char('L')) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && source[j] != QLatin1Char('\''))
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
            blank(from, i);
        } else if (c == QLatin1Char('"')) {
            if (i > 0 && source[i - 1] == QLatin1Char('R')) {
                const qsizetype open = source.indexOf(QLatin1Char('('), i);
                const QString close = QLatin1Char(')') + source.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const qsizetype end = source.indexOf(close, open);
                if (open < 0 || end < 0)
                    break;
                literals.append({i, end + close.size(), source.mid(open + 1, end - open - 1)});
                i = end + close.size();
                blank(from, i);
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && source[j] != QLatin1Char('"'))
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            literals.append({i, j + 1, source.mid(i + 1, j - i - 1)});
            i = j + 1;
            blank(from, i);
        } else {
            ++i;
        }
    }
    return literals;
}

// The keys of the table (the X(name, "key") lines of the files in keysDir),
// key → name.
QHash<QString, QString> automationKeyTable(const QString &keysDir)
{
    static const QRegularExpression entry(QStringLiteral(R"re(\bX\(\s*(\w+)\s*,\s*"([^"\\]*)"\s*\))re"));
    QHash<QString, QString> table;
    QDirIterator it(keysDir, {QStringLiteral("*.h")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = entry.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            table.insert(match.captured(2), match.captured(1));
        }
    }
    return table;
}

// Findings of one source (path relative to the project): a literal that is a
// key of the table, and a literal that is the whole name given to
// setObjectName, findChild or findChildren. A key of one lower-case word
// ("delete", "page") is also an ordinary word (an icon, an action's id) and a
// dotted one reads like a translation key: only their uses as a name count.
// A test row's or column's name is a name of its own.
QStringList automationKeyFindingsIn(const QString &path, const QString &source, const QHash<QString, QString> &table)
{
    static const QRegularExpression oneWord(QStringLiteral("^[a-z][a-z0-9]*$"));
    static const QRegularExpression testName(QStringLiteral(R"(QTest::(newRow|addColumn\s*<[^<>;]*>)\s*\(\s*$)"));
    static const QRegularExpression nameTaker(QStringLiteral(
        R"((setObjectName|findChildren\s*<[^;()]*?>|findChild\s*<[^;()]*?>)\s*\(\s*)"
        R"(((QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|QString::fromUtf8|QString)\s*\(\s*)?$)"));
    static const QRegularExpression wrapperClose(QStringLiteral(R"(^\s*\))"));
    static const QRegularExpression nameEnd(QStringLiteral(R"(^\s*[,)])"));
    QStringList found;
    for (const AutomationKeyLiteral &literal : automationKeyLiterals(source)) {
        const QString before = source.mid(qMax<qsizetype>(0, literal.start - 160), qMin<qsizetype>(160, literal.start));
        const int line = int(source.left(literal.start).count(QLatin1Char('\n'))) + 1;
        const QRegularExpressionMatch taker = nameTaker.match(before);
        if (taker.hasMatch()) {
            QString after = source.mid(literal.end, 40);
            if (!taker.captured(3).isEmpty()) {
                const QRegularExpressionMatch close = wrapperClose.match(after);
                after = close.hasMatch() ? after.mid(close.capturedLength()) : QString();
            }
            if (nameEnd.match(after).hasMatch()) {
                found << QStringLiteral("%1:%2 names a control by the literal \"%3\"")
                             .arg(path)
                             .arg(line)
                             .arg(literal.text);
                continue;
            }
        }
        const auto key = table.constFind(literal.text);
        if (key == table.cend() || oneWord.match(literal.text).hasMatch() || literal.text.contains(QLatin1Char('.'))
            || testName.match(before).hasMatch())
            continue;
        found << QStringLiteral("%1:%2 writes the key \"%3\": MCPDebugKeys::%4()")
                     .arg(path)
                     .arg(line)
                     .arg(literal.text, *key);
    }
    return found;
}

// Every finding in the .h and .cpp files of src/ and tests/ below root, the
// table's own folder (src/core/debug/keys) aside; *files counts the files read.
QStringList automationKeyFindings(const QString &root, int *files)
{
    const QString keysDir = root + QStringLiteral("/src/core/debug/keys");
    const QHash<QString, QString> table = automationKeyTable(keysDir);
    QStringList found;
    *files = 0;
    for (const QString &folder : {QStringLiteral("src"), QStringLiteral("tests")}) {
        const QString top = root + QLatin1Char('/') + folder;
        for (const QString &path : layerIncludeSources(top)) {
            if (folder == QLatin1String("src") && path.startsWith(QLatin1String("core/debug/keys/")))
                continue;
            QFile file(top + QLatin1Char('/') + path);
            if (!file.open(QIODevice::ReadOnly))
                return {QStringLiteral("cannot read %1/%2").arg(folder, path)};
            ++*files;
            found << automationKeyFindingsIn(folder + QLatin1Char('/') + path, QString::fromUtf8(file.readAll()),
                                             table);
        }
    }
    return found;
}

} // namespace

// Controls are found by keys from one table (core/debug/keys), so a key is
// spelled once: a literal at a widget or a test is refused.
void TestLayerIncludes::automationKeysLiveInTheTable()
{
    struct Planted
    {
        const char *text;
        QStringList found;
    };
    const Planted planted[] = {
        {R"(b->setObjectName(QStringLiteral("any_name"));)",
         {QStringLiteral("src/a.cpp:1 names a control by the literal \"any_name\"")}},
        {"\n\nw->setObjectName(\"bare\");\nw->setObjectName( QLatin1String( \"wrapped\" ) );",
         {QStringLiteral("src/a.cpp:3 names a control by the literal \"bare\""),
          QStringLiteral("src/a.cpp:4 names a control by the literal \"wrapped\"")}},
        {R"(p->findChild<QPushButton *>("x")->click(); p->findChildren<QLabel *>(QStringLiteral("y"), Qt::FindDirectChildrenOnly);)",
         {QStringLiteral("src/a.cpp:1 names a control by the literal \"x\""),
          QStringLiteral("src/a.cpp:1 names a control by the literal \"y\"")}},
        {R"(const QStringList names{QStringLiteral("planted_save_button"), "planted_title"};)",
         {QStringLiteral("src/a.cpp:1 writes the key \"planted_save_button\": MCPDebugKeys::plantedSaveButton()"),
          QStringLiteral("src/a.cpp:1 writes the key \"planted_title\": MCPDebugKeys::plantedTitle()")}},
        {R"(b->setObjectName(QStringLiteral("delete")); icon(QStringLiteral("delete"));)",
         {QStringLiteral("src/a.cpp:1 names a control by the literal \"delete\"")}},
        {"// setObjectName(\"in_comment\") planted_save_button\n/* \"planted_title\" */ f(u'\"', 1'000);", {}},
        {R"(QTest::addColumn<QString>("planted_title"); QTest::newRow("planted_save_button") << 1;)", {}},
        {R"(tr(QStringLiteral("planted.title")); b->setObjectName(QStringLiteral("planted.title"));)",
         {QStringLiteral("src/a.cpp:1 names a control by the literal \"planted.title\"")}},
        // A later call's argument is no name given to the control found.
        {"QCOMPARE(p.findChild<Panel *>(MCPDebugKeys::plantedTitle())->id(),\n"
         "         std::optional<QString>(QStringLiteral(\"r-7\")));",
         {}},
        {R"(b->setObjectName(QStringLiteral("row_") + id); b->setObjectName(QStringLiteral("n_%1").arg(i));)", {}},
        {R"(b->setObjectName(MCPDebugKeys::plantedSaveButton()); f(QStringLiteral("planted_save_button_hint"));)", {}},
        {"const char *t = \"a \\\" b\"; g(R\"(planted_title)\");",
         {QStringLiteral("src/a.cpp:1 writes the key \"planted_title\": MCPDebugKeys::plantedTitle()")}},
    };
    for (const Planted &each : planted) {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        writeLayerIncludeFile(root.path(), QStringLiteral("src/core/debug/keys/planted.h"),
                              "#define MCP_DEBUG_KEYS_PLANTED(X) \\\n"
                              "    X(deleteKey, \"delete\") \\\n"
                              "    X(plantedSaveButton, \"planted_save_button\") \\\n"
                              "    X(plantedDottedTitle, \"planted.title\") \\\n"
                              "    X(plantedTitle, \"planted_title\") \\\n"
                              "    /* end */\n");
        writeLayerIncludeFile(root.path(), QStringLiteral("src/a.cpp"), each.text);
        writeLayerIncludeFile(root.path(), QStringLiteral("tests/t.cpp"), "f(QStringLiteral(\"delete\"));\n");
        int files = 0;
        QCOMPARE(automationKeyFindings(root.path(), &files), each.found);
        QCOMPARE(files, 2);
    }

    int files = 0;
    const QString src = QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR);
    const QStringList found = automationKeyFindings(QFileInfo(src).absolutePath(), &files);
    QVERIFY2(files > 1500, qPrintable(QString::number(files)));
    // One line each (file:line, the literal and the key to use instead): a
    // long failure message alone would be cut short.
    for (const QString &finding : found)
        qWarning().noquote() << finding;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 literal keys, listed above").arg(found.size())));
}

namespace {

// Code of a C++ source with comments, literals and preprocessor lines blanked
// (line breaks kept).
QString codeShapeCode(const QString &source)
{
    QString code;
    automationKeyLiterals(source, &code);
    QStringList lines = code.split(QLatin1Char('\n'));
    bool continued = false;
    for (QString &line : lines) {
        if (continued || line.trimmed().startsWith(QLatin1Char('#'))) {
            continued = line.endsWith(QLatin1Char('\\'));
            line.fill(QLatin1Char(' '));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Lines of a ui/ header's code that declare a data member holding a
// std::function that returns nothing: a callback the widget keeps. A widget
// tells its owner through a signal; what it may keep is a query or a factory,
// which returns what the widget asks for.
QList<int> callbackMemberLines(const QString &source)
{
    static const QRegularExpression member(
        QStringLiteral(
            R"(^[ \t]*(?:mutable\s+)?std::function<\s*void\s*\([^;{}]*?\)>\s*\w+\s*(?:=\s*\{\s*\}|=[^;(){}]*|\{\s*\})?;)"),
        QRegularExpression::MultilineOption);
    return layerCheckMatchLines(member, codeShapeCode(source));
}

// A function body of a source file: where its name stands (the line of its
// parameter list), where its closing brace stands, and the name as written.
struct CodeShapeBody
{
    int first = 0;
    int last = 0;
    QString name;

    int lines() const { return last - first + 1; }
};

qsizetype codeShapeClosing(const QString &code, qsizetype open, QChar opening, QChar closing)
{
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        if (code[k] == opening)
            ++depth;
        else if (code[k] == closing && --depth == 0)
            return k;
    }
    return code.size() - 1;
}

// Whether head (what stands before a brace) holds an = outside brackets: an
// initialiser ("auto f = [] {", "int x = {"), no function.
bool codeShapeAssigns(const QString &head)
{
    int depth = 0;
    for (qsizetype k = 0; k < head.size(); ++k) {
        const QChar c = head[k];
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char('=') && depth == 0) {
            const QChar before = k > 0 ? head[k - 1] : QChar();
            const QChar after = k + 1 < head.size() ? head[k + 1] : QChar();
            if (after != QLatin1Char('=') && !QStringLiteral("=!<>+-*/%&|^").contains(before)
                && !head.left(k).trimmed().endsWith(QLatin1String("operator")))
                return true;
        }
    }
    return false;
}

// Every function body at namespace or class level of code (see
// codeShapeCode): free functions, members defined outside or inside their
// class, constructors with their initialiser lists. Lambdas and local
// classes count as part of the function they stand in.
QList<CodeShapeBody> codeShapeBodies(const QString &code)
{
    static const QRegularExpression templates(QStringLiteral(R"(\btemplate\s*<[^{};]*?>)"));
    static const QRegularExpression macroLine(QStringLiteral(R"(^\s*[A-Z][A-Z0-9]*_[A-Z0-9_]*\s*\([^\n]*\)\s*$)"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression scopeWord(QStringLiteral(R"(\b(namespace|extern)\b)"));
    static const QRegularExpression classWord(QStringLiteral(R"(\b(class|struct|union|enum)\b)"));
    static const QRegularExpression initColon(QStringLiteral(R"((?<!:):(?!:))"));
    static const QRegularExpression endsWithName(QStringLiteral(R"([\w>]\s*$)"));
    QList<qsizetype> lineStarts{0};
    for (qsizetype k = 0; k < code.size(); ++k) {
        if (code[k] == QLatin1Char('\n'))
            lineStarts << k + 1;
    }
    const auto lineAt = [&lineStarts](qsizetype at) {
        return int(std::upper_bound(lineStarts.cbegin(), lineStarts.cend(), at) - lineStarts.cbegin());
    };
    QList<CodeShapeBody> bodies;
    qsizetype headStart = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';')) {
            headStart = i + 1;
            continue;
        }
        if (c == QLatin1Char('}')) {
            headStart = i + 1;
            continue;
        }
        if (c != QLatin1Char('{'))
            continue;
        // Template heads and macro lines ("Q_DISABLE_COPY_MOVE(X)") blanked in place.
        QString head = code.mid(headStart, i - headStart);
        for (const QRegularExpression *blanked : {&templates, &macroLine}) {
            for (auto m = blanked->globalMatch(head); m.hasNext();) {
                const auto match = m.next();
                head.replace(match.capturedStart(), match.capturedLength(),
                             QString(match.capturedLength(), QLatin1Char(' ')));
            }
        }
        const qsizetype paren = head.indexOf(QLatin1Char('('));
        const qsizetype lastParen = head.lastIndexOf(QLatin1Char(')'));
        const QString tail = lastParen < 0 ? head : head.mid(lastParen + 1);
        if ((paren < 0 && scopeWord.match(head).hasMatch()) || classWord.match(tail).hasMatch()) {
            headStart = i + 1;
            continue;
        }
        const qsizetype close = paren < 0 ? -1 : codeShapeClosing(head, paren, QLatin1Char('('), QLatin1Char(')'));
        // An initialiser, or a member's braces in a constructor's list: skip.
        if (paren < 0 || codeShapeAssigns(head)
            || (initColon.match(head.mid(close + 1)).hasMatch() && endsWithName.match(head).hasMatch())) {
            i = codeShapeClosing(code, i, QLatin1Char('{'), QLatin1Char('}'));
            continue;
        }
        const qsizetype end = codeShapeClosing(code, i, QLatin1Char('{'), QLatin1Char('}'));
        QString name = head.left(paren).simplified().section(QLatin1Char(' '), -1);
        while (name.startsWith(QLatin1Char('*')) || name.startsWith(QLatin1Char('&')))
            name.remove(0, 1);
        bodies.append({lineAt(headStart + paren), lineAt(end), name});
        i = end;
        headStart = end + 1;
    }
    return bodies;
}

// The callbacks ui/ headers still keep, each "path: member": an open
// function's options and a dialog's reply whose callers (tests among them)
// hand a closure in. The list only shrinks.
const QStringList kKeptUiCallbackMembers = {
    QStringLiteral("features/auth/ui/widgets/auth_login_dialog.h: onSuccess"),
    QStringLiteral("features/environment/ui/software/software_install_progress_dialog.h: onRefresh"),
    QStringLiteral("features/meeting/ui/widgets/speaker_dialogs.h: m_onRegistered"),
};

// "path: member" for each callback member of the ui/ headers below root.
QStringList uiCallbackMembers(const QString &root, int *headers)
{
    static const QRegularExpression name(QStringLiteral(R"((\w+)\s*(?:=[^;]*|\{\s*\})?;$)"));
    QStringList found;
    *headers = 0;
    for (const QString &path : layerIncludeSources(root)) {
        if (!path.endsWith(QLatin1String(".h")) || !path.contains(QLatin1String("/ui/")))
            continue;
        QFile file(root + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read %1").arg(path)};
        ++*headers;
        const QString source = QString::fromUtf8(file.readAll());
        const QStringList lines = codeShapeCode(source).split(QLatin1Char('\n'));
        for (int line : callbackMemberLines(source))
            found << QStringLiteral("%1: %2").arg(path, name.match(lines.value(line - 1).trimmed()).captured(1));
    }
    return found;
}

// The longest a function body may be, in lines from its name to its closing
// brace.
constexpr int kLongestBody = 80;

// The bodies that were longer when the rule came, each "path: name" with its
// length then; they may shrink, never grow, and leave the list when split.
struct LongBodyAllowance
{
    const char *body;
    int lines;
};

constexpr LongBodyAllowance kLongBodiesToSplit[] = {
    {"core/raster/jpeg_recode.cpp: recode", 90},
    {"core/raster/raster_decoder.cpp: RasterDecoder::decode", 100},
    {"core/telemetry/telemetry_transport.cpp: HttpTelemetryTransport::submit", 84},
    {"core/theme/definitions/ai_core_theme.cpp: buildAiCore", 120},
    {"core/theme/definitions/minimal_theme.cpp: buildMinimal", 90},
    {"core/theme/theme_restyle.cpp: forEachRole", 105},
    {"core/utils/line_lcs.cpp: matchLineIds", 93},
    {"core/widgets/ai_core/ai_core_widget.cpp: AiCoreWidget::rebuildLayers", 97},
    {"features/auth/ui/pages/profile_edit_content.cpp: RealNameStatusView::rebuild", 143},
    {"features/convert/data/services/mime_type_lookup.cpp: extensionTable", 99},
    {"features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.cpp: BatchImageConvertPage::start",
     114},
    {"features/document_tools/domain/page_ranges.cpp: parsePageRangeSelection", 93},
    {"features/image_tools/data/services/code/image_qrcode_render_service.cpp: ImageQrcodeRenderService::renderBytes",
     106},
    {"features/image_tools/ui/pages/image_batch_watermark/image_batch_watermark_page.cpp: ImageBatchWatermarkPage::startBatchWatermark",
     129},
    {"features/image_tools/ui/pages/image_compress/image_compress_page.cpp: ImageCompressPage::startCompress", 128},
    {"features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_batch.cpp: ImageMetadataRemovePage::startProcessing",
     132},
    {"features/image_tools/ui/pages/image_tools_page.cpp: ImageToolsPage::rebuildList", 150},
    {"features/knowledge_base/ui/import/import_file_list.cpp: ImportFileDelegate::paint", 86},
    {"features/knowledge_base/ui/widgets/ingest_file_timeline.cpp: IngestFileTimelineDelegate::paint", 87},
    {"features/knowledge_base/ui/widgets/knowledge_base_list_widget.cpp: KnowledgeBaseListWidget::render", 83},
    {"features/lan_sharing/ui/pages/peers/lan_peer_dialogs.cpp: showLanPeerInfoDialog", 87},
    {"features/lan_sharing/ui/pages/peers/lan_peers_page_render.cpp: LanPeersPage::renderPeerList", 84},
    {"features/lan_sharing/ui/widgets/compute/compute_model_pool_summary.cpp: ComputeModelPoolSummary::render", 81},
    {"features/lan_sharing/ui/widgets/compute/compute_status_panel.cpp: ComputeStatusPanel::renderContent", 167},
    {"features/lan_sharing/ui/widgets/compute/compute_status_panel.cpp: ComputeStatusPanel::nodeTile", 117},
    {"features/lan_sharing/ui/widgets/compute/lan_compute_audit_detail.cpp: LanComputeAuditDetail::render", 125},
    {"features/lan_sharing/ui/widgets/p2p/p2p_relay_endpoints_panel.cpp: P2PRelayEndpointsPanel::endpointTile", 84},
    {"features/lan_sharing/ui/widgets/p2p/p2p_status_panel.cpp: P2PStatusPanel::showStatus", 102},
    {"features/llm/data/audio/webrtc_audio_endpoint.cpp: WebRtcAudioEndpoint::openSteps", 89},
    {"features/llm/presentation/providers/llm_message_actions.cpp: MessageListNotifier::consumeNewRun", 110},
    {"features/llm/presentation/providers/llm_run_resume.cpp: MessageListNotifier::resumeActiveRun", 106},
    {"features/llm/presentation/providers/stream/llm_stream_handler.cpp: applyTreatment", 157},
    {"features/llm/presentation/providers/voice/voice_session_controller.cpp: VoiceSessionController::runStart", 96},
    {"features/llm/presentation/screens/file_change_rules.cpp: unifiedDiff", 81},
    {"features/llm/ui/widgets/chat/composer/chat_input_send.cpp: ChatInput::sendMessage", 139},
    {"features/llm/ui/widgets/chat/message_blocks/chat_markdown.cpp: styleDocument", 114},
    {"features/llm/ui/widgets/chat/message_blocks/message_bubble.cpp: ChatMessageBubble::rebuildActions", 86},
    {"features/llm/ui/widgets/chat/message_blocks/message_sources.cpp: showP2PFileLawfulUseDialog", 103},
    {"features/llm/ui/widgets/chat/thread_dialogs/thread_checkpoint_dialog.cpp: CheckpointView::card", 88},
    {"features/llm/ui/widgets/chat/toolbar/system_tts_button.cpp: SystemTTSModelDownloadDialog::show", 129},
    {"features/llm/ui/widgets/chat/workspace/run_workspace_approval_tile.cpp: RunWorkspaceApprovalTile::rebuild", 156},
    {"features/llm/ui/widgets/project_list/project_list.cpp: ProjectList::rebuild", 89},
    {"features/llm/ui/widgets/workspace_settings_button.cpp: showLLMWorkspaceDialog", 102},
    {"features/meeting/presentation/providers/recording_transport.cpp: RecordingController::startSteps", 116},
    {"features/meeting/ui/pages/meeting_page.cpp: MeetingPage::renderWorkspace", 81},
    {"features/meeting/ui/widgets/meeting_list_panel.cpp: MeetingListPanel::render", 85},
    {"features/meeting/ui/widgets/meeting_list_panel.cpp: MeetingCreateDialog::open", 95},
    {"features/meeting/ui/widgets/utterance_delegate.cpp: UtteranceDelegate::paint", 93},
    {"features/meeting/ui/widgets/utterance_list.cpp: UtteranceList::render", 89},
    {"features/meeting/ui/widgets/utterance_list_model.cpp: UtteranceListModel::setItems", 103},
    {"features/plugin_manager/presentation/analysis/dictionary_operation_notifier.cpp: DictionaryOperationNotifier::importDictionary",
     126},
    {"features/plugin_manager/ui/pages/settings/analysis/custom_dictionary_dialogs.cpp: CustomDictionaryView::showImportTemplateDialog",
     86},
    {"features/settings/ui/pages/settings_page/settings_account_section.cpp: SettingsPage::renderAccount", 82},
    {"features/shell/ui/router/app_route_table.cpp: appRouteTable", 81},
    {"features/task_monitor/domain/models/task_projections.cpp: buildProjections", 85},
    {"features/task_monitor/ui/widgets/task_panels.cpp: ActiveTasksPanel::rebuild", 144},
    {"features/translation/presentation/providers/text_translation_notifier.cpp: TextTranslationNotifier::translate",
     97},
    {"features/translation/ui/widgets/language_detect_tab.cpp: LanguageDetectTab::renderResults", 143},
    {"features/voice_production/ui/pages/voice_production_page.cpp: VoiceProductionPage::render", 99},
    {"packages/pagewright/bridge/protocol/binary_codec.cpp: putValue", 86},
};

// "path:line name (N lines)" for each function body below root longer than
// kLongestBody and not allowed above, or longer than allowed; and each
// allowance no body needs any more. *files counts the files read.
QStringList longBodyFindings(const QString &root, int *files, int *longBodies)
{
    QHash<QString, int> allowed;
    for (const LongBodyAllowance &allowance : kLongBodiesToSplit)
        allowed.insert(QString::fromUtf8(allowance.body), allowance.lines);
    QStringList found;
    QSet<QString> used;
    *files = 0;
    *longBodies = 0;
    for (const QString &path : layerIncludeSources(root)) {
        QFile file(root + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read %1").arg(path)};
        ++*files;
        for (const CodeShapeBody &body : codeShapeBodies(codeShapeCode(QString::fromUtf8(file.readAll())))) {
            if (body.lines() <= kLongestBody)
                continue;
            ++*longBodies;
            const QString key = QStringLiteral("%1: %2").arg(path, body.name);
            const auto allowance = allowed.constFind(key);
            if (allowance != allowed.cend() && body.lines() <= *allowance) {
                used.insert(key);
                continue;
            }
            found << QStringLiteral("%1:%2 %3 (%4 lines)").arg(path).arg(body.first).arg(body.name).arg(body.lines());
        }
    }
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it) {
        if (!used.contains(it.key()))
            found << QStringLiteral("%1 is no longer over %2 lines: drop it from the list")
                         .arg(it.key())
                         .arg(kLongestBody);
    }
    return found;
}

} // namespace

// A widget tells its owner what happened through a signal the owner connects
// to a context object; it keeps no callback.
void TestLayerIncludes::sourceTreeUiKeepsNoCallbackMember()
{
    int headers = 0;
    const QStringList found = uiCallbackMembers(QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR), &headers);
    QVERIFY2(headers > 300, qPrintable(QString::number(headers)));
    QCOMPARE(found, kKeptUiCallbackMembers);
}

void TestLayerIncludes::bodyLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("bodies");
    // clang-format off
    QTest::newRow("free and member functions")
        << "int f(int a)\n{\n    return a;\n}\n\nvoid A::g() const\n{\n    if (x) {\n        y();\n    }\n}\n"
        << QStringList{"f 1-4", "A::g 6-11"};
    QTest::newRow("bodies inside a class")
        << "class A final : public QWidget\n{\n    Q_OBJECT\n    Q_DISABLE_COPY_MOVE(A)\n\npublic:\n"
           "    explicit A(QWidget *parent)\n        : QWidget(parent)\n        , m_b{1}\n    {\n        build();\n    }\n"
           "    int b() const { return m_b; }\n\nprivate:\n    int m_b{0};\n    QString m_c = QStringLiteral(\"}\");\n};\n"
        << QStringList{"A 7-12", "b 13-13"};
    QTest::newRow("in namespaces, templates, a local class")
        << "namespace {\nstruct S\n{\n    int x = 0;\n};\n\ntemplate <typename T>\nT h(T t)\n{\n"
           "    struct L { int k() { return 1; } };\n    return t;\n}\n} // namespace\n"
        << QStringList{"h 8-12"};
    QTest::newRow("initialisers are no bodies")
        << "const auto f = [](int a) {\n    return a;\n};\nconst int table[] = {1, 2};\nQ_DECLARE_METATYPE(S)\n"
           "void g() { f(1); }\n"
        << QStringList{"g 6-6"};
    QTest::newRow("braces in comments and literals")
        << "void f()\n{\n    // }\n    const char *s = \"}\";\n    const char c = '{';\n}\n"
        << QStringList{"f 1-6"};
    // clang-format on
}

void TestLayerIncludes::bodyLengths()
{
    QFETCH(QString, text);
    QFETCH(QStringList, bodies);
    QStringList found;
    for (const CodeShapeBody &body : codeShapeBodies(codeShapeCode(text)))
        found << QStringLiteral("%1 %2-%3").arg(body.name).arg(body.first).arg(body.last);
    QCOMPARE(found, bodies);
}

// A function reads in one screen: a constructor is a list of build…()
// members, a long one is split into steps with names. Bodies inside a class
// and constructors count like any other.
void TestLayerIncludes::sourceTreeBodiesStayShort()
{
    int files = 0;
    int longBodies = 0;
    const QStringList found = longBodyFindings(QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR), &files, &longBodies);
    QVERIFY2(files > 1000, qPrintable(QString::number(files)));
    for (const QString &finding : found)
        qWarning().noquote() << finding;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 findings, listed above").arg(found.size())));
    qInfo().noquote() << QStringLiteral("%1 bodies over %2 lines, all on the list").arg(longBodies).arg(kLongestBody);
}

namespace {

// The private slots of each test class defined in code (comments and
// literals blanked): the void functions declared at the class's own level in
// a "private slots:" or "private Q_SLOTS:" section. Class → slots.
QHash<QString, QSet<QString>> namedCheckSlots(const QString &code)
{
    static const QRegularExpression head(QStringLiteral(R"(\bclass\s+(Test\w+)\b[^;{]*\{)"));
    static const QRegularExpression access(QStringLiteral(R"(\b(public|protected|private)\s*(\w+\s*)?:(?!:))"));
    static const QRegularExpression slot(QStringLiteral(R"(\bvoid\s+(\w+)\s*\()"));
    QHash<QString, QSet<QString>> classes;
    for (auto m = head.globalMatch(code); m.hasNext();) {
        const auto match = m.next();
        // The class's own level: what nested braces hold is blanked.
        QString level;
        int depth = 1;
        for (qsizetype k = match.capturedEnd(); k < code.size() && depth > 0; ++k) {
            const QChar c = code[k];
            depth += c == QLatin1Char('{') ? 1 : c == QLatin1Char('}') ? -1 : 0;
            level += depth == 1 && c != QLatin1Char('}') ? c : QLatin1Char(' ');
        }
        QSet<QString> &slots = classes[match.captured(1)];
        bool inSlots = false;
        qsizetype at = 0;
        for (auto a = access.globalMatch(level);;) {
            const bool more = a.hasNext();
            const auto section = more ? a.next() : QRegularExpressionMatch();
            const qsizetype end = more ? section.capturedStart() : level.size();
            if (inSlots) {
                for (auto s = slot.globalMatch(level.mid(at, end - at)); s.hasNext();)
                    slots.insert(s.next().captured(1));
            }
            if (!more)
                break;
            const QString kind = section.captured(2).trimmed();
            inSlots = section.captured(1) == u"private" && (kind == u"slots" || kind == u"Q_SLOTS");
            at = section.capturedEnd();
        }
    }
    return classes;
}

// The .cpp files below testsDir that a CMakeLists.txt there lists (by a
// path from its own folder), as paths relative to testsDir.
QSet<QString> namedCheckBuiltSources(const QString &testsDir)
{
    static const QRegularExpression source(QStringLiteral(R"(([\w./+-]+\.cpp)\b)"));
    QSet<QString> built;
    QDirIterator it(testsDir, {QStringLiteral("CMakeLists.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile list(it.next());
        if (!list.open(QIODevice::ReadOnly))
            continue;
        const QString folder = QDir(testsDir).relativeFilePath(QFileInfo(list.fileName()).path());
        for (auto m = source.globalMatch(QString::fromUtf8(list.readAll())); m.hasNext();)
            built.insert(QDir::cleanPath(folder + QLatin1Char('/') + m.next().captured(1)));
    }
    return built;
}

// The test classes of the suite: those a built source under tests/ registers
// with APP_TEST, each with its private slots.
QHash<QString, QSet<QString>> namedCheckSuite(const QString &testsDir)
{
    static const QRegularExpression registration(QStringLiteral(R"(^APP_TEST\((\w+)\))"),
                                                 QRegularExpression::MultilineOption);
    const QSet<QString> built = namedCheckBuiltSources(testsDir);
    QHash<QString, QSet<QString>> defined;
    QSet<QString> registered;
    for (const QString &path : layerIncludeSources(testsDir)) {
        QFile file(testsDir + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString code;
        automationKeyLiterals(QString::fromUtf8(file.readAll()), &code);
        const QHash<QString, QSet<QString>> classes = namedCheckSlots(code);
        for (auto it = classes.cbegin(); it != classes.cend(); ++it)
            defined[it.key()] += it.value();
        for (auto m = registration.globalMatch(code); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (built.contains(path))
                registered.insert(name);
        }
    }
    QHash<QString, QSet<QString>> suite;
    for (const QString &name : registered)
        suite.insert(name, defined.value(name));
    return suite;
}

// The documents that name checks: the .md files of docs/ and the READMEs
// under src/, as paths relative to root, sorted.
QStringList namedCheckDocuments(const QString &root)
{
    QStringList documents;
    for (const QString &name : QDir(root + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")}, QDir::Files))
        documents << QStringLiteral("docs/") + name;
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("README.md")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        documents << QDir(root).relativeFilePath(it.next());
    documents.sort();
    return documents;
}

// Each check the documents below root name that the suite does not hold: a
// TestClass::function anywhere in their text, and a test class named alone
// between backticks ("`TestClass`"). *names counts the names read.
QStringList namedCheckFindings(const QString &root, int *names)
{
    static const QRegularExpression named(QStringLiteral(R"(\b(Test[A-Z]\w*)::(\w+)|`(Test[A-Z]\w*)`)"));
    const QHash<QString, QSet<QString>> suite = namedCheckSuite(root + QStringLiteral("/tests"));
    QStringList found;
    *names = 0;
    for (const QString &document : namedCheckDocuments(root)) {
        QFile file(root + QLatin1Char('/') + document);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read %1").arg(document)};
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = named.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            ++*names;
            const int line = int(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
            const QString testClass = match.captured(1).isEmpty() ? match.captured(3) : match.captured(1);
            const QString function = match.captured(2);
            const auto entry = suite.constFind(testClass);
            if (entry == suite.cend()) {
                found << QStringLiteral("%1:%2 names %3, a class no built test source registers with APP_TEST")
                             .arg(document)
                             .arg(line)
                             .arg(match.captured(0).remove(QLatin1Char('`')));
            } else if (!function.isEmpty() && !entry->contains(function)) {
                found << QStringLiteral("%1:%2 names %3::%4, which is no private slot of %3")
                             .arg(document)
                             .arg(line)
                             .arg(testClass, function);
            }
        }
    }
    return found;
}

} // namespace

// The map and the READMEs name checks that guard a rule; a check that is
// renamed or lost in a merge leaves the rule unguarded while the text still
// promises it.
void TestLayerIncludes::docsNameRegisteredChecks()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    writeLayerIncludeFile(root.path(), QStringLiteral("docs/architecture.md"),
                          "`TestA` refuses it (`TestA::kept`);\nTestA::lost, `TestGone` and TestB::other.\n"
                          "`APP_TEST(TestClass)`, `-class TestName`, TestA::inComment and `TestUnbuilt`.\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("src/features/a/README.md"),
                          "TestA::publicOne, TestA::nested, TestB::fromHeader, `TestC`.\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("src/features/a/notes.md"), "TestA::notRead\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("tests/a/CMakeLists.txt"),
                          "app_test(test_a\n  SOURCES test_a.cpp\n    b/test_b.cpp ../c/test_c.cpp)\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("tests/a/test_a.cpp"),
                          "class TestA final : public QObject\n{\n    Q_OBJECT\n\npublic:\n    void publicOne();\n\n"
                          "private slots:\n    void kept();\n    void other_data();\n    void other() { auto f = "
                          "[] { struct S { void nested(); }; }; }\n    // void inComment();\n};\nAPP_TEST(TestA)\n");
    writeLayerIncludeFile(
        root.path(), QStringLiteral("tests/a/b/test_b.h"),
        "class TestB : public QObject\n{\n    Q_OBJECT\nprivate Q_SLOTS:\n    void fromHeader();\n};\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("tests/a/b/test_b.cpp"),
                          "#include \"test_b.h\"\nvoid TestB::fromHeader() {}\nAPP_TEST(TestB)\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("tests/c/test_c.cpp"),
                          "class TestC : public QObject\n{\n};\nAPP_TEST(TestC)\n");
    writeLayerIncludeFile(root.path(), QStringLiteral("tests/a/test_unbuilt.cpp"),
                          "class TestUnbuilt : public QObject\n{\nprivate slots:\n    void f();\n};\n"
                          "APP_TEST(TestUnbuilt)\n");
    int names = 0;
    QCOMPARE(namedCheckFindings(root.path(), &names),
             (QStringList{
                 QStringLiteral("docs/architecture.md:2 names TestA::lost, which is no private slot of TestA"),
                 QStringLiteral("docs/architecture.md:2 names TestGone, a class no built test source registers "
                                "with APP_TEST"),
                 QStringLiteral("docs/architecture.md:2 names TestB::other, which is no private slot of TestB"),
                 QStringLiteral("docs/architecture.md:3 names TestA::inComment, which is no private slot of TestA"),
                 QStringLiteral("docs/architecture.md:3 names TestUnbuilt, a class no built test source registers "
                                "with APP_TEST"),
                 QStringLiteral("src/features/a/README.md:1 names TestA::publicOne, which is no private slot of "
                                "TestA"),
                 QStringLiteral("src/features/a/README.md:1 names TestA::nested, which is no private slot of TestA"),
             }));
    QCOMPARE(names, 11);

    const QString project = QFileInfo(QStringLiteral(ORVANE_LAYER_CHECK_SOURCE_DIR)).absolutePath();
    const QStringList found = namedCheckFindings(project, &names);
    QVERIFY2(names > 5, qPrintable(QString::number(names)));
    for (const QString &finding : found)
        qWarning().noquote() << finding;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 named checks missing, listed above").arg(found.size())));
}

APP_TEST(TestLayerIncludes)
#include "test_layer_includes.moc"
