/*
 * Checks how two JSON texts, a module list and a file of later topics, are joined by module title
 * into one guide, and how search and level names work on the result. The first tests load the
 * built-in resources and pin counts, flags and exact texts, so a change to that content may need a
 * matching change here. The later ones pass the small guide in Files to readGuideContent, as it
 * stands or with one piece replaced, and expect records or a GuideContentError. Expected positions
 * such as 3.2 count modules and topics from 1, while the vectors count from 0.
 */
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "services/guide/guide_content.h"
#include "services/guide/guide_search.h"

namespace {

// A resource that cannot be opened gives an empty array, so callers check for emptiness first to
// tell a missing resource from one that does not parse.
QByteArray resource(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Takes numbers counted from 1: topic(modules, 3, 2) is modules[2].subsections[1]. A number out of
// range, 0 included, makes at() throw instead of reading past the end. The result refers into the
// vector passed in, so that vector must outlive it.
const GuideSubsection& topic(const std::vector<GuideModule>& modules, int module, int topic) {
    return modules.at(std::size_t(module - 1)).subsections.at(std::size_t(topic - 1));
}

TEST(GuideContent, BothBuiltInFilesRead) {
    const QByteArray list = resource(kGuideModuleListResource);
    const QByteArray later = resource(kGuideLaterTopicsResource);
    ASSERT_FALSE(list.isEmpty());
    ASSERT_FALSE(later.isEmpty());
    // The catch puts the reader's own message into the failure, which tells more than an uncaught
    // exception would.
    try {
        EXPECT_EQ(readGuideContent(list, later).size(), 16u);
    } catch (const GuideContentError& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(guideModules().size(), 16u);
}

TEST(GuideContent, SixteenModulesHoldSixtyTwoTopicsUnderUniqueTitles) {
    const auto modules = guideModules();
    // Stops the test on another size, because perModule[i] below has 16 entries and is read
    // without a bounds check.
    ASSERT_EQ(modules.size(), 16u);
    const std::vector<int> perModule{4, 5, 4, 3, 3, 2, 6, 5, 4, 4, 4, 4, 4, 3, 3, 4};
    int total = 0;
    QSet<QString> titles;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(int(modules[i].subsections.size()), perModule[i]) << qPrintable(modules[i].title);
        total += int(modules[i].subsections.size());
        titles.insert(modules[i].title);
        // The top byte is the opacity: 0xFF1976D2 >> 24 leaves 0xFF, fully opaque.
        EXPECT_EQ(modules[i].color >> 24, 0xFFu) << qPrintable(modules[i].title);
    }
    EXPECT_EQ(total, 62);
    EXPECT_EQ(titles.size(), 16);
    EXPECT_EQ(modules.front().title, QStringLiteral("Getting Started"));
    EXPECT_EQ(modules.front().summary, QStringLiteral("Login, user roles, dashboard & navigation"));
    EXPECT_EQ(modules.back().title, QStringLiteral("Business Optimization Strategies"));
    EXPECT_EQ(modules[12].title, QStringLiteral("Data Backup & Multi-Terminal Sync"));
    EXPECT_EQ(modules[6].level, GuideLevel::advanced);
    EXPECT_EQ(modules[13].level, GuideLevel::beginner);
}

TEST(GuideContent, EachFlagAndTheShortcutsBelongToOneTopic) {
    const auto modules = guideModules();
    ASSERT_EQ(modules.size(), 16u);
    struct Found {
        QStringList lifecycle, matrix, permission, shortcuts;
    } found;
    for (std::size_t m = 0; m < modules.size(); ++m)
        for (std::size_t t = 0; t < modules[m].subsections.size(); ++t) {
            const GuideSubsection& s = modules[m].subsections[t];
            // Turns indexes into the guide's own numbering: m = 2 and t = 1 give "3.2".
            const QString at = QStringLiteral("%1.%2").arg(m + 1).arg(t + 1);
            if (s.showInvoiceLifecycle) found.lifecycle << at;
            if (s.showRoleMatrix) found.matrix << at;
            if (s.showPermissionButton) found.permission << at;
            if (!s.shortcuts.empty()) found.shortcuts << at;
        }
    // Whole lists are compared, so a second topic with the same flag fails the test just as a
    // missing one does.
    EXPECT_EQ(found.lifecycle, QStringList{QStringLiteral("3.2")});
    EXPECT_EQ(found.matrix, QStringList{QStringLiteral("15.2")});
    EXPECT_EQ(found.permission, QStringList{QStringLiteral("13.3")});
    EXPECT_EQ(found.shortcuts, QStringList{QStringLiteral("1.4")});
    // The diagrams stand in for these details, which stay searchable.
    EXPECT_TRUE(topic(modules, 3, 2).detail.has_value());
    EXPECT_TRUE(topic(modules, 15, 2).detail.has_value());

    const auto& shortcuts = topic(modules, 1, 4).shortcuts;
    ASSERT_EQ(shortcuts.size(), 43u);
    EXPECT_EQ(shortcuts.front().keys, QStringLiteral("Ctrl + I"));
    EXPECT_EQ(shortcuts.front().action, QStringLiteral("Open New Invoice — Billing Terminal"));
    EXPECT_EQ(shortcuts.back().keys, QStringLiteral("Esc"));
    EXPECT_EQ(shortcuts.back().action, QStringLiteral("Go back or close the current screen — works everywhere"));
}

// Texts shown exactly as written, with their dashes, arrows, signs and inner blanks.
TEST(GuideContent, ExactTextsKeepTheirCharacters) {
    const auto modules = guideModules();
    ASSERT_EQ(modules.size(), 16u);
    const auto& shortcuts = topic(modules, 1, 4).shortcuts;
    ASSERT_EQ(shortcuts.size(), 43u);
    EXPECT_EQ(shortcuts[3].keys, QStringLiteral("Ctrl + F  /  Alt + S"));
    EXPECT_EQ(shortcuts[11].keys, QStringLiteral("F1  (Billing)"));
    EXPECT_EQ(shortcuts[13].action, QStringLiteral("Cycle payment mode: Cash → UPI → Card → Credit"));
    struct Case {
        QStringList texts;
        QString expected;
    };
    const std::vector<Case> cases{
        {topic(modules, 1, 1).steps,
         QStringLiteral("Tap \"Login\". Your session remains active until you explicitly log out.")},
        {topic(modules, 4, 2).steps, QStringLiteral("Adjust quantities using the +/− buttons next to each item.")},
        {topic(modules, 4, 2).steps,
         QStringLiteral("Remove items you do not want in this order by tapping the ✕ icon — they are \"delisted\".")},
        {topic(modules, 3, 4).constraints,
         QStringLiteral(
             "Credit limit is set per customer in the Customer Registry. Default is ₹0 (no credit allowed).")},
        {topic(modules, 11, 3).tips,
         QStringLiteral("Trigger Quantity formula: (Average daily sales) × (Supplier lead time in days) × 1.5")},
        {topic(modules, 2, 4).warnings,
         QStringLiteral("Selling expired products is a legal violation under drug and consumer protection laws. "
                        "Quarno's expiry block is a compliance safeguard — do not try to bypass it.")},
    };
    // contains on a list of strings looks for an equal element, so each expected text must match a
    // whole step, tip, warning or constraint, blanks and punctuation included.
    for (const Case& c : cases) EXPECT_TRUE(c.texts.contains(c.expected)) << qPrintable(c.expected);
    EXPECT_EQ(topic(modules, 13, 3).title, QStringLiteral("LAN Sync Troubleshooting"));
    // A detail is one string, so here contains looks for a part of it.
    EXPECT_TRUE(topic(modules, 13, 3).detail->contains(QStringLiteral("\"sudo ufw allow 45450/udp\"")));
}

// Paragraphs of a detail are split by blank lines, and a capitalised heading opens its paragraph.
TEST(GuideContent, DetailParagraphsOpenWithTheirHeadings) {
    const auto modules = guideModules();
    ASSERT_EQ(modules.size(), 16u);
    const QStringList roles = topic(modules, 1, 2).detail->split(QStringLiteral("\n\n"));
    ASSERT_EQ(roles.size(), 4);
    const QStringList headings{"ADMIN", "MANAGER", "CASHIER", "DELIVERY"};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(roles[i].startsWith(headings[i])) << qPrintable(roles[i]);
    const QStringList lifecycle = topic(modules, 3, 2).detail->split(QStringLiteral("\n\n"));
    // The count of 11 also guards the blank lines: one lost or added between paragraphs changes
    // it.
    ASSERT_EQ(lifecycle.size(), 11);
    EXPECT_TRUE(lifecycle.last().startsWith(QStringLiteral("RETURNED / PARTIALLY RETURNED")));
}

TEST(GuideContent, SearchFactsPointToOneModule) {
    const auto modules = guideModules();
    ASSERT_EQ(modules.size(), 16u);
    struct Case {
        QString query;
        std::vector<int> expected; // module numbers
    };
    // The first two queries differ in case alone and must find the same module.
    const std::vector<Case> cases{
        {QStringLiteral("FEFO"), {2}},
        {QStringLiteral("fefo"), {2}},
        {QStringLiteral("partially returned"), {3}},
        {QStringLiteral("update delivery status"), {15}},
        {QStringLiteral("45450"), {13}},
        // Only in shortcuts, which are not searched.
        {QStringLiteral("ctrl + m"), {}},
        {QStringLiteral("  (Billing)"), {}},
    };
    for (const Case& c : cases) {
        std::vector<int> shown;
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (guideModuleMatches(modules[i], c.query)) shown.push_back(int(i) + 1);
        // The list of matching modules must equal the expected one, so a further module that
        // starts to mention the term fails the case too.
        EXPECT_EQ(shown, c.expected) << qPrintable(c.query);
    }
    for (const GuideModule& module : modules) {
        // An empty or blank query matches each module, so clearing the search brings the whole
        // guide back.
        EXPECT_TRUE(guideModuleMatches(module, QString()));
        EXPECT_TRUE(guideModuleMatches(module, QStringLiteral(" ")));
    }
}

// A level has three spellings: the text "GuideLevel.advanced", the badge "Intermediate" with a
// capital, and the bare name "advanced" as the JSON writes it. Lookup by name respects case, so
// "Advanced" gives no level.
TEST(GuideLevel, TextFormsAndBadges) {
    EXPECT_EQ(guideLevelText(GuideLevel::beginner), QStringLiteral("GuideLevel.beginner"));
    EXPECT_EQ(guideLevelText(GuideLevel::advanced), QStringLiteral("GuideLevel.advanced"));
    EXPECT_EQ(guideLevelBadge(GuideLevel::intermediate), QStringLiteral("Intermediate"));
    EXPECT_EQ(guideLevelFromName(QStringLiteral("advanced")), GuideLevel::advanced);
    EXPECT_FALSE(guideLevelFromName(QStringLiteral("Advanced")).has_value());
}

// A two-module guide: the first module's topic in the list, the second's in the later file.
struct Files {
    // The refusal cases below replace pieces of this text literally, so its spacing and line
    // breaks matter. For instance, "topicCount":1, followed by a line break occurs in the first
    // module only, since the second ends with a brace. The second module states its count here
    // although its topic is in the other file.
    QString list = QStringLiteral(R"({"modules":[
        {"title":"One","summary":"S1","level":"beginner","color":"#FF1976D2","icon":"rocket","topicCount":1,
         "topics":[{"title":"T1","body":"B1"}]},
        {"title":"Two","summary":"S2","level":"advanced","color":"#FF388E3C","icon":"hub","topicCount":1}]})");
    QString later = QStringLiteral(R"({"modules":[{"title":"Two","topics":[{"title":"T2","body":"B2",
        "steps":["a"],"detail":"d","shortcuts":[{"keys":"K","action":"A"}],"showRoleMatrix":true}]}]})");
};

TEST(GuideContent, ReadsBothFilesIntoTheRecords) {
    const Files files;
    const auto modules = readGuideContent(files.list.toUtf8(), files.later.toUtf8());
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].subsections.at(0).title, QStringLiteral("T1"));
    EXPECT_FALSE(modules[0].subsections.at(0).detail.has_value());
    const GuideSubsection& second = modules[1].subsections.at(0);
    EXPECT_EQ(modules[1].color, 0xFF388E3Cu);
    EXPECT_EQ(modules[1].level, GuideLevel::advanced);
    EXPECT_EQ(second.detail, QStringLiteral("d"));
    EXPECT_EQ(second.shortcuts.at(0).keys, QStringLiteral("K"));
    EXPECT_TRUE(second.showRoleMatrix);
    // A flag that the JSON leaves out reads as false, as a missing detail reads as no value.
    EXPECT_FALSE(second.showInvoiceLifecycle);
}

TEST(GuideContent, AFileThatDoesNotReadIsRefused) {
    struct Case {
        const char* what;
        QString from, to;
        bool inLater;
    };
    // Each case makes one replacement in one of the two files. In "topics given twice" the later
    // file's module is renamed to One, whose topic T1 already stands in the list; in "wrong topic
    // count" the first module claims 2 topics and holds 1.
    const std::vector<Case> cases{
        {"not JSON", QStringLiteral("{\"modules\""), QStringLiteral("{modules"), false},
        {"unknown field", QStringLiteral("\"body\":\"B1\""), QStringLiteral("\"body\":\"B1\",\"tip\":[]"), false},
        {"no body", QStringLiteral(",\"body\":\"B1\""), QString(), false},
        {"wrong topic count", QStringLiteral("\"topicCount\":1,\n"), QStringLiteral("\"topicCount\":2,\n"), false},
        {"unknown level", QStringLiteral("\"beginner\""), QStringLiteral("\"novice\""), false},
        {"colour not opaque", QStringLiteral("#FF1976D2"), QStringLiteral("#801976D2"), false},
        {"unknown icon", QStringLiteral("\"rocket\""), QStringLiteral("\"comet\""), false},
        {"title used twice", QStringLiteral("\"title\":\"Two\",\"summary\""),
         QStringLiteral("\"title\":\"One\",\"summary\""), false},
        {"steps not texts", QStringLiteral("\"steps\":[\"a\"]"), QStringLiteral("\"steps\":[1]"), true},
        {"flag not a boolean", QStringLiteral("\"showRoleMatrix\":true"), QStringLiteral("\"showRoleMatrix\":1"), true},
        {"module not listed", QStringLiteral("{\"title\":\"Two\""), QStringLiteral("{\"title\":\"Three\""), true},
        {"topics given twice", QStringLiteral("{\"title\":\"Two\",\"topics\""),
         QStringLiteral("{\"title\":\"One\",\"topics\""), true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that replacements do not add up.
        Files files;
        QString& target = c.inLater ? files.later : files.list;
        // If the text to replace were not found, replace would change nothing and the intact guide
        // would read without error. This check names that cause instead.
        ASSERT_TRUE(target.contains(c.from)) << c.what;
        target.replace(c.from, c.to);
        EXPECT_THROW(readGuideContent(files.list.toUtf8(), files.later.toUtf8()), GuideContentError) << c.what;
    }
    // Empty input is refused as well and does not count as a guide without modules.
    EXPECT_THROW(readGuideContent(QByteArray(), QByteArray()), GuideContentError);
}

} // namespace
