/*
 * Checks the text and form rules behind the analysis settings: how imported word and synonym files
 * are decoded and split, and how rule form fields convert to and from a protobuf pattern. The
 * first class feeds strings and temporary files to the parsers and the UTF-8 readers. The second
 * fills RuleFormFields from a pattern or by hand and inspects what toPattern writes back. Each
 * test builds its own data, so none relies on another having run. A slot ending in _data supplies
 * rows, and Qt Test runs the slot of the same name once per row.
 */
#include "features/plugin_manager/presentation/analysis/dictionary_import_formats.h"
#include "features/plugin_manager/presentation/analysis/rule_form_fields.h"

#include "base/errors.h"
#include "support/app_test.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// QTest::addColumn and QFETCH look column types up by meta-type, so the list type is declared as
// one before the tests use it.
Q_DECLARE_METATYPE(QList<ParsedSynonymGroup>)

class TestAnalysisImportFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // Only line breaks separate words here: "one two" stays one entry, while "  second " loses
        // its outer spaces and the CR, comment line and blank line vanish.
        QTest::newRow("mixed") << QStringLiteral("first\r\n  second \n#note\n\none two\n")
                               << QStringList{"first", "second", "one two"};
        // A byte order mark or an ideographic space left on a word would be almost invisible yet
        // make it differ from "a" or "b".
        QTest::newRow("bom and ideographic space")
            << QStringLiteral("\uFEFFa\n\u3000b\u3000\n") << QStringList{"a", "b"};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void plainWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(parsePlainWords(text), words);
    }

    void synonymLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<ParsedSynonymGroup>>("groups");
        // A hash starts a comment only at the beginning of the line, so "#b" survives as a synonym
        // of "a".
        QTest::newRow("later hash is a word")
            << QStringLiteral("a #b c") << QList<ParsedSynonymGroup>{{u"a", {u"#b", u"c"}}};
        // The hash needs no space after it to start a comment, and "solo" forms no group because a
        // group needs at least one synonym.
        QTest::newRow("comments and single words")
            << QStringLiteral("# x y\n#x y\nsolo\n") << QList<ParsedSynonymGroup>{};
        // Neither comma separates words in this format. "m,n" is a single word and gives no group;
        // "m，n o" gives the main word "m，n" with the synonym "o".
        QTest::newRow("comma joins") << QStringLiteral("m,n\nm，n o") << QList<ParsedSynonymGroup>{{u"m，n", {u"o"}}};
        QTest::newRow("unicode blanks") << QStringLiteral("\uFEFF甲\u3000乙\t丙 \r\n")
                                        << QList<ParsedSynonymGroup>{{u"甲", {u"乙", u"丙"}}};
        // Blank lines neither form a group nor join their neighbours, and the final line counts
        // although no line feed ends it.
        QTest::newRow("groups per line, last without a line feed")
            << QStringLiteral("a b\n\n  \nc d e") << QList<ParsedSynonymGroup>{{u"a", {u"b"}}, {u"c", {u"d", u"e"}}};
        QTest::newRow("single words between groups")
            << QStringLiteral("x y\nsolo\nz w") << QList<ParsedSynonymGroup>{{u"x", {u"y"}}, {u"z", {u"w"}}};
    }
    void synonymLines()
    {
        QFETCH(QString, text);
        QFETCH(QList<ParsedSynonymGroup>, groups);
        QCOMPARE(parseSynonymLines(text).groups(), groups);
    }

    void readsStrictUtf8()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.txt");
        const QString bad = dir.filePath("bad.txt");
        QFile g(good);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QStringLiteral("词\n").toUtf8());
        g.close();
        QFile b(bad);
        QVERIFY(b.open(QIODevice::WriteOnly));
        // The byte 0xFF never occurs in valid UTF-8. The whole file must be refused, not read with
        // a replacement character in its place.
        b.write("ok\xFF\n");
        b.close();
        QCOMPARE(readImportText(good), QStringLiteral("词\n"));
        // An empty path means no file was given and reads as empty text, whereas a path to a
        // missing file below throws FileSystemError.
        QCOMPARE(readImportText(QString()), QString());
        QVERIFY_THROWS_EXCEPTION(FormatError, readImportText(bad));
        QVERIFY_THROWS_EXCEPTION(FormatError, checkImportFileUtf8(bad));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, readImportText(dir.filePath("missing.txt")));
        // This call passes by returning without an exception, so it has no assertion of its own.
        checkImportFileUtf8(good);
    }

    // A sequence split across the block edge is still valid.
    void chunkedCheckAcceptsSplitSequences()
    {
        QTemporaryDir dir;
        // The character takes three bytes in UTF-8. After kImportChunkSize - 1 filler bytes, its
        // first byte closes the first chunk and the other two open the second.
        QByteArray bytes(kImportChunkSize - 1, 'a');
        bytes.append(QStringLiteral("词").toUtf8());
        const QString path = dir.filePath("edge.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        checkImportFileUtf8(path);
        ImportChunkReader reader(path);
        // The reader cuts by byte count and does not move the split character: a full chunk, then
        // the 2 remaining bytes, then the end.
        QCOMPARE(reader.next()->size(), kImportChunkSize);
        QCOMPARE(reader.next()->size(), 2);
        QVERIFY(!reader.next());
        // An empty path still gives one chunk, which is empty, before the end is reported.
        ImportChunkReader none{QString()};
        QCOMPARE(none.next(), QByteArray());
        QVERIFY(!none.next());
    }
};

// Covers which source wins for a form field: the stored pattern, the offered options or the
// built-in preferred value.
class TestAnalysisRuleForm : public QObject
{
    Q_OBJECT

    static AnalysisRuleFormOptions offered()
    {
        // The preferred predicate, subject type and window size all come second in their lists, so
        // code that simply took the first option would yield "created", "ORG" and "4" and fail the
        // test below.
        AnalysisRuleFormOptions options;
        options.groups.insert(RuleFormOptionGroup::relationPredicate, {{"created", "C"}, {"works_for", "W"}});
        options.groups.insert(RuleFormOptionGroup::entityType, {{"ORG", "O"}, {"PERSON", "P"}});
        options.groups.insert(RuleFormOptionGroup::windowTokens, {{"4", "4"}, {"8", "8"}});
        return options;
    }

private Q_SLOTS:
    void newRelationRuleTakesPreferredValues()
    {
        // A null pattern means a new rule. Each field then takes its preferred value if that is
        // among the offered options.
        RuleFormFields fields = RuleFormFields::fromPattern(AnalysisRuleAssetKind::relationWindow, nullptr, offered());
        QCOMPARE(fields.predicate, QStringLiteral("works_for"));
        QCOMPARE(fields.subjectType, QStringLiteral("PERSON"));
        QCOMPARE(fields.objectType, QStringLiteral("ORG"));
        QCOMPARE(fields.windowTokens, QStringLiteral("8"));
        // Entity type lacks PRODUCT: the first option.
        QCOMPARE(fields.entityLabel, QStringLiteral("ORG"));

        // With no options to check against, the preferred values are used as they are instead of
        // leaving the fields blank.
        fields = RuleFormFields::fromPattern(AnalysisRuleAssetKind::relationWindow, nullptr, {});
        QCOMPARE(fields.predicate, QStringLiteral("works_for"));
        QCOMPARE(fields.subjectType, QStringLiteral("PERSON"));
        QCOMPARE(fields.objectType, QStringLiteral("ORG"));
        QCOMPARE(fields.windowTokens, QStringLiteral("8"));
        QCOMPARE(fields.verbPos, QStringLiteral("VERB"));
        QCOMPARE(fields.subjectRole, QStringLiteral("nsubj"));

        // The preferred values depend on the rule kind: a dependency rule starts from created, ORG
        // and PRODUCT, not from the relation window's set.
        fields = RuleFormFields::fromPattern(AnalysisRuleAssetKind::dependencyMatch, nullptr, {});
        QCOMPARE(fields.predicate, QStringLiteral("created"));
        QCOMPARE(fields.subjectType, QStringLiteral("ORG"));
        QCOMPARE(fields.objectType, QStringLiteral("PRODUCT"));
    }

    void storedValuesStayUnchanged()
    {
        // "ALIEN" and 5 are not among the offered options, and the predicate is left unset.
        // Opening and saving an existing rule must alter none of them.
        tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern stored;
        auto *relation = stored.add_relation_windows();
        relation->set_subject_type("ALIEN");
        relation->set_window_tokens(5);
        const RuleFormFields fields =
            RuleFormFields::fromPattern(AnalysisRuleAssetKind::relationWindow, &stored, offered());
        QCOMPARE(fields.predicate, QString());
        QCOMPARE(fields.subjectType, QStringLiteral("ALIEN"));
        QCOMPARE(fields.windowTokens, QStringLiteral("5"));
        const auto saved = fields.toPattern(AnalysisRuleAssetKind::relationWindow);
        QCOMPARE(saved.relation_windows(0).predicate(), "");
        QCOMPARE(saved.relation_windows(0).subject_type(), "ALIEN");

        tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern dependency;
        auto *match = dependency.add_dependency_matches();
        auto *verb = match->add_nodes();
        verb->set_id("verb");
        auto *subject = match->add_nodes();
        subject->set_id("subject");
        subject->set_dep("agent");
        const RuleFormFields dep = RuleFormFields::fromPattern(AnalysisRuleAssetKind::dependencyMatch, &dependency, {});
        // Dependency nodes are treated differently: the verb node has no part of speech and there
        // is no object node, so both fields get defaults, while the stored "agent" is kept.
        QCOMPARE(dep.verbPos, QStringLiteral("VERB"));
        QCOMPARE(dep.subjectRole, QStringLiteral("agent"));
        QCOMPARE(dep.objectRole, QStringLiteral("obj"));
    }

    void savesEntityPhrases()
    {
        RuleFormFields fields;
        fields.entityLabel = QStringLiteral(" PRODUCT ");
        // Phrases split at the full-width comma and at line breaks; the blank line is dropped and
        // " 丙 " is trimmed, which leaves three.
        fields.phrases = QStringLiteral("甲，乙\n\n 丙 ");
        const auto pattern = fields.toPattern(AnalysisRuleAssetKind::entityPhrase);
        QCOMPARE(pattern.schema_version(), "analysis-extraction-rule-pattern-v1");
        QCOMPARE(pattern.entity_phrases_size(), 1);
        QCOMPARE(pattern.relation_windows_size(), 0);
        QCOMPARE(pattern.entity_phrases(0).label(), "PRODUCT");
        QCOMPARE(pattern.entity_phrases(0).phrases_size(), 3);
        QCOMPARE(QString::fromStdString(pattern.entity_phrases(0).phrases(1)), QStringLiteral("乙"));
    }

    void windowFallsBackToEight_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("saved");
        QTest::newRow("letters") << QStringLiteral("x") << 8;
        // 99999999999 is above 2147483647, the largest 32-bit signed value, so it counts as
        // unusable input and becomes 8 instead of wrapping to some other number.
        QTest::newRow("beyond 32 bits") << QStringLiteral("99999999999") << 8;
        QTest::newRow("number") << QStringLiteral(" 12 ") << 12;
    }
    void windowFallsBackToEight()
    {
        QFETCH(QString, window);
        QFETCH(int, saved);
        RuleFormFields fields;
        fields.windowTokens = window;
        QCOMPARE(fields.toPattern(AnalysisRuleAssetKind::relationWindow).relation_windows(0).window_tokens(), saved);
    }

    void dependencyAlwaysHasThreeNodes()
    {
        RuleFormFields fields;
        fields.verbPos = QStringLiteral(" VERB ");
        fields.subjectRole = QStringLiteral("nsubj");
        fields.objectRole = QStringLiteral("obj");
        // Plain auto copies the message out of the temporary pattern; a reference would dangle
        // once this statement ends.
        const auto match = fields.toPattern(AnalysisRuleAssetKind::dependencyMatch).dependency_matches(0);
        QCOMPARE(match.nodes_size(), 3);
        QCOMPARE(match.nodes(0).id(), "verb");
        QCOMPARE(match.nodes(0).pos(), "VERB");
        QCOMPARE(match.nodes(1).id(), "subject");
        QCOMPARE(match.nodes(1).dep(), "nsubj");
        QCOMPARE(match.nodes(2).id(), "object");
        QCOMPARE(match.nodes(2).dep(), "obj");
        // Nodes are written as verb, subject, object, and the edges follow the same order, so edge
        // 0 leads to the subject and edge 1 to the object.
        QCOMPARE(match.edges_size(), 2);
        QCOMPARE(match.edges(0).child(), "subject");
        QCOMPARE(match.edges(1).child(), "object");
        QCOMPARE(match.edges(1).parent(), "verb");
        QCOMPARE(match.edges(1).relation(), ">");
        QCOMPARE(match.predicate_node(), "verb");
    }
};

// The .moc include after these lines supplies the meta-object code for Q_OBJECT classes defined in
// a .cpp file; the build fails to link without it.
APP_TEST(TestAnalysisImportFormats)
APP_TEST(TestAnalysisRuleForm)
#include "test_analysis_formats.moc"
