/*
 * Parses and checks the two JSON content files of the guide and turns them into GuideModule
 * records. ContentReader checks single values and stops at the first thing wrong by throwing
 * GuideContentError. readGuideContent reads the module list first, then attaches the later topics
 * by title, and builds the records last, once each module has its promised number of topics.
 * builtInGuide keeps the result of one read of the built-in resources for the life of the process,
 * and guideModules hands out copies of it.
 */
#include "services/guide/guide_content.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
#include <map>

const char* const kGuideModuleListResource = ":/guide/content/modules_1_to_7.json";
const char* const kGuideLaterTopicsResource = ":/guide/content/modules_8_to_16.json";

namespace {

// Reads one content file; every failure names the file and the place in it.
class ContentReader {
public:
    explicit ContentReader(QString file) : m_file(std::move(file)) {}

    // Callers rely on [[noreturn]]: after a failed check they go straight on to use the value, as
    // with `*level` after `if (!level)`. The three-argument arg() fills all places at once, so a
    // percent sign in one text is not taken for another place.
    [[noreturn]] void fail(const QString& where, const QString& what) const {
        throw GuideContentError(QStringLiteral("Guide content %1: %2: %3").arg(m_file, where, what));
    }

    QJsonObject document(const QByteArray& bytes) const {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("offset %1").arg(error.offset), error.errorString());
        if (!doc.isObject()) fail(QStringLiteral("top level"), QStringLiteral("not an object"));
        return doc.object();
    }

    // Guards the optional fields: texts(), flag() and shortcuts() treat an absent key as nothing
    // given, so a misspelt "tip" for "tips" would vanish silently without this check. A field
    // added to the format must be added to the allowed list too.
    void onlyKeys(const QJsonObject& object, const QStringList& allowed, const QString& where) const {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!allowed.contains(it.key())) fail(where, QStringLiteral("unknown field \"%1\"").arg(it.key()));
    }

    QString text(const QJsonObject& object, const QString& key, const QString& where) const {
        const QJsonValue value = object.value(key);
        if (!value.isString() || value.toString().isEmpty())
            fail(where, QStringLiteral("\"%1\" must be a text that is not empty").arg(key));
        return value.toString();
    }

    // Optional: an absent key gives an empty list, but a key that is present must hold an array,
    // so null fails. An empty array is accepted; an empty text inside it is not.
    QStringList texts(const QJsonObject& object, const QString& key, const QString& where) const {
        if (!object.contains(key)) return {};
        const QJsonValue value = object.value(key);
        if (!value.isArray()) fail(where, QStringLiteral("\"%1\" must be a list of texts").arg(key));
        QStringList out;
        for (const QJsonValue& entry : value.toArray()) {
            if (!entry.isString() || entry.toString().isEmpty())
                fail(where, QStringLiteral("\"%1\" holds an entry that is not a text").arg(key));
            out.push_back(entry.toString());
        }
        return out;
    }

    bool flag(const QJsonObject& object, const QString& key, const QString& where) const {
        if (!object.contains(key)) return false;
        if (!object.value(key).isBool()) fail(where, QStringLiteral("\"%1\" must be true or false").arg(key));
        return object.value(key).toBool();
    }

    QJsonArray list(const QJsonObject& object, const QString& key, const QString& where) const {
        const QJsonValue value = object.value(key);
        if (!value.isArray()) fail(where, QStringLiteral("\"%1\" must be a list").arg(key));
        return value.toArray();
    }

    QJsonObject entry(const QJsonValue& value, const QString& where) const {
        if (!value.isObject()) fail(where, QStringLiteral("not an object"));
        return value.toObject();
    }

    std::vector<GuideShortcut> shortcuts(const QJsonObject& topic, const QString& where) const {
        std::vector<GuideShortcut> out;
        if (!topic.contains(QStringLiteral("shortcuts"))) return out;
        const QJsonArray entries = list(topic, QStringLiteral("shortcuts"), where);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Places count from 1 and nest: the first shortcut of the second topic in the third
            // module fails as "module 3, topic 2, shortcut 1".
            const QString at = QStringLiteral("%1, shortcut %2").arg(where).arg(i + 1);
            const QJsonObject shortcut = entry(entries[i], at);
            onlyKeys(shortcut, {QStringLiteral("keys"), QStringLiteral("action")}, at);
            out.push_back(GuideShortcut{text(shortcut, QStringLiteral("keys"), at),
                                        text(shortcut, QStringLiteral("action"), at)});
        }
        return out;
    }

    GuideSubsection topic(const QJsonValue& value, const QString& where) const {
        const QJsonObject topic = entry(value, where);
        onlyKeys(topic,
                 {QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("steps"), QStringLiteral("detail"),
                  QStringLiteral("tips"), QStringLiteral("warnings"), QStringLiteral("constraints"),
                  QStringLiteral("shortcuts"), QStringLiteral("showPermissionButton"), QStringLiteral("showRoleMatrix"),
                  QStringLiteral("showInvoiceLifecycle")},
                 where);
        std::optional<QString> detail;
        if (topic.contains(QStringLiteral("detail"))) detail = text(topic, QStringLiteral("detail"), where);
        // The values are matched to GuideSubsection's fields by position, and its const fields
        // cannot be set afterwards. The text lists share one type and so do the flags, so a
        // swapped pair would compile and land in the wrong field; keep this order equal to the
        // struct's.
        return GuideSubsection{text(topic, QStringLiteral("title"), where),
                               text(topic, QStringLiteral("body"), where),
                               texts(topic, QStringLiteral("steps"), where),
                               detail,
                               texts(topic, QStringLiteral("tips"), where),
                               texts(topic, QStringLiteral("warnings"), where),
                               texts(topic, QStringLiteral("constraints"), where),
                               shortcuts(topic, where),
                               flag(topic, QStringLiteral("showPermissionButton"), where),
                               flag(topic, QStringLiteral("showRoleMatrix"), where),
                               flag(topic, QStringLiteral("showInvoiceLifecycle"), where)};
    }

    std::vector<GuideSubsection> topics(const QJsonObject& module, const QString& where) const {
        std::vector<GuideSubsection> out;
        const QJsonArray entries = list(module, QStringLiteral("topics"), where);
        for (qsizetype i = 0; i < entries.size(); ++i)
            out.push_back(topic(entries[i], QStringLiteral("%1, topic %2").arg(where).arg(i + 1)));
        return out;
    }

    quint32 color(const QJsonObject& module, const QString& where) const {
        static const QRegularExpression argb(QStringLiteral("^#FF[0-9A-F]{6}$"));
        const QString value = text(module, QStringLiteral("color"), where);
        if (!argb.match(value).hasMatch()) fail(where, QStringLiteral("\"color\" must be an opaque #FFRRGGBB"));
        // mid(1) drops the '#': "#FF1B5E20" becomes "FF1B5E20" and then 0xFF1B5E20. The pattern
        // has already guaranteed eight hex digits, which fit 32 bits, so the conversion is not
        // checked again.
        return value.mid(1).toUInt(nullptr, 16);
    }

private:
    QString m_file;
};

// A module of the list before its topics are known.
struct ListedModule {
    QString title;
    QString summary;
    QString icon;
    quint32 color = 0;
    GuideLevel level = GuideLevel::beginner;
    int topicCount = 0;
    // nullopt means no file has given the topics yet, which differs from an empty list that was
    // given.
    std::optional<std::vector<GuideSubsection>> topics;
};

} // namespace

// Works in three passes: the list with any topics it carries, the later topics, then the
// completeness check. That check has to come last, because a module without topics in the list is
// only at fault if the later file does not supply them either.
std::vector<GuideModule> readGuideContent(const QByteArray& moduleList, const QByteArray& laterTopics) {
    const ContentReader listReader(QStringLiteral("module list"));
    const QJsonObject listRoot = listReader.document(moduleList);
    listReader.onlyKeys(listRoot, {QStringLiteral("modules")}, QStringLiteral("top level"));
    const QJsonArray listed = listReader.list(listRoot, QStringLiteral("modules"), QStringLiteral("top level"));
    if (listed.isEmpty()) listReader.fail(QStringLiteral("top level"), QStringLiteral("no modules"));

    std::vector<ListedModule> modules;
    // Maps a title to its index in `modules`. An index stays right while the vector grows, where a
    // pointer to an element would be left dangling by a reallocation.
    std::map<QString, std::size_t> byTitle;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QString where = QStringLiteral("module %1").arg(i + 1);
        const QJsonObject module = listReader.entry(listed[i], where);
        listReader.onlyKeys(module,
                            {QStringLiteral("title"), QStringLiteral("summary"), QStringLiteral("level"),
                             QStringLiteral("color"), QStringLiteral("icon"), QStringLiteral("topicCount"),
                             QStringLiteral("topics")},
                            where);
        ListedModule m;
        m.title = listReader.text(module, QStringLiteral("title"), where);
        m.summary = listReader.text(module, QStringLiteral("summary"), where);
        const auto level = guideLevelFromName(listReader.text(module, QStringLiteral("level"), where));
        if (!level) listReader.fail(where, QStringLiteral("unknown \"level\""));
        m.level = *level;
        m.color = listReader.color(module, where);
        m.icon = listReader.text(module, QStringLiteral("icon"), where);
        if (!guideIconNames().contains(m.icon)) listReader.fail(where, QStringLiteral("unknown \"icon\""));
        const QJsonValue count = module.value(QStringLiteral("topicCount"));
        if (!count.isDouble() || count.toDouble() != double(count.toInt()) || count.toInt() < 1)
            listReader.fail(where, QStringLiteral("\"topicCount\" must be a whole number above 0"));
        m.topicCount = count.toInt();
        if (module.contains(QStringLiteral("topics"))) m.topics = listReader.topics(module, where);
        // modules.size() is the index the module gets in the push_back below, so the title must be
        // registered before the push and before `m` is moved from. emplace() leaves an existing
        // title alone and reports false, which exposes a duplicate.
        if (!byTitle.emplace(m.title, modules.size()).second)
            listReader.fail(where, QStringLiteral("the title \"%1\" is already used").arg(m.title));
        modules.push_back(std::move(m));
    }

    const ContentReader laterReader(QStringLiteral("later topics"));
    const QJsonObject laterRoot = laterReader.document(laterTopics);
    laterReader.onlyKeys(laterRoot, {QStringLiteral("modules")}, QStringLiteral("top level"));
    const QJsonArray later = laterReader.list(laterRoot, QStringLiteral("modules"), QStringLiteral("top level"));
    for (qsizetype i = 0; i < later.size(); ++i) {
        QString where = QStringLiteral("entry %1").arg(i + 1);
        const QJsonObject entry = laterReader.entry(later[i], where);
        laterReader.onlyKeys(entry, {QStringLiteral("title"), QStringLiteral("topics")}, where);
        const QString title = laterReader.text(entry, QStringLiteral("title"), where);
        where = QStringLiteral("module \"%1\"").arg(title);
        const auto found = byTitle.find(title);
        if (found == byTitle.end()) laterReader.fail(where, QStringLiteral("not in the module list"));
        ListedModule& module = modules[found->second];
        // Set either by the list itself or by an earlier entry of this file with the same title;
        // both are refused rather than overwritten.
        if (module.topics) laterReader.fail(where, QStringLiteral("its topics are given already"));
        module.topics = laterReader.topics(entry, where);
    }

    std::vector<GuideModule> out;
    // GuideModule has const fields, so growing the vector would copy the stored modules rather
    // than move them, topic lists included. Reserving avoids this.
    out.reserve(modules.size());
    for (ListedModule& m : modules) {
        const QString where = QStringLiteral("module \"%1\"").arg(m.title);
        if (!m.topics) listReader.fail(where, QStringLiteral("no file gives its topics"));
        // With a topicCount of 4, three topics fail and so do five. As topicCount is at least 1,
        // this refuses an empty topic list too.
        if (int(m.topics->size()) != m.topicCount)
            listReader.fail(where,
                            QStringLiteral("%1 topics given, %2 listed").arg(m.topics->size()).arg(m.topicCount));
        out.push_back(GuideModule{m.title, m.summary, m.icon, m.color, m.level, std::move(*m.topics)});
    }
    return out;
}

namespace {

QByteArray readResource(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        throw GuideContentError(QStringLiteral("Guide content %1: cannot be opened").arg(QString::fromLatin1(path)));
    return file.readAll();
}

// The static is initialised on first use, and C++ makes other threads wait until that is done. The
// error is caught inside the lambda so that the initialisation completes with an empty list; if it
// escaped, the static would stay unset and the next call would read the files again.
const std::vector<GuideModule>& builtInGuide() {
    static const std::vector<GuideModule> modules = [] {
        try {
            return readGuideContent(readResource(kGuideModuleListResource), readResource(kGuideLaterTopicsResource));
        } catch (const GuideContentError& e) {
            qCritical().noquote() << e.message();
            return std::vector<GuideModule>{};
        }
    }();
    return modules;
}

} // namespace

std::vector<GuideModule> guideModules() { return builtInGuide(); }
