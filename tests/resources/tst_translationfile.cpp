#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {

// One entry of a translation file.
struct Message
{
    QString context;
    QString source;
    bool numerus = false;
    QString type;             // of the translation: "unfinished", "vanished", "obsolete" or empty
    QStringList translations; // one per plural form
};

QVector<Message> readMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QVector<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef element = xml.name();
        if (element == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (element == QLatin1String("message")) {
            messages.append({context, QString(), xml.attributes().value(QLatin1String("numerus")) == "yes", {}, {}});
        } else if (element == QLatin1String("source")) {
            messages.last().source = xml.readElementText();
        } else if (element == QLatin1String("translation")) {
            messages.last().type = xml.attributes().value(QLatin1String("type")).toString();
            if (!messages.last().numerus)
                messages.last().translations.append(xml.readElementText());
        } else if (element == QLatin1String("numerusform")) {
            messages.last().translations.append(xml.readElementText());
        }
    }
    return xml.hasError() ? QVector<Message>() : messages;
}

QSet<QString> placeholders(const QString &text)
{
    QSet<QString> found;
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

// lupdate runs over the programs' sources into a copy of the English
// translation, as a translator would run it: every text the programs ask
// the translator for must be in the file, in the context the programs ask
// in, and translated.
class TestTranslationFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_lupdateMessages;
    QVector<Message> m_messages;

    // The source folders: every top-level folder with a CMakeLists.txt,
    // except the tests and benchmarks.
    static QStringList sourceFolders()
    {
        QStringList folders;
        const QDir root(QStringLiteral(SOURCE_ROOT));
        for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (name != QLatin1String("tests") && name != QLatin1String("bench")
                && root.exists(name + QStringLiteral("/CMakeLists.txt")))
                folders.append(root.filePath(name));
        }
        return folders;
    }

    // lupdate cannot read the report templates; the labels that the report
    // generator translates ("tr(...)" up to the last ")" of a line, context
    // "ReportTemplate") go to it as a source file of their own.
    QString templateLabelsSource() const
    {
        const QString path = m_dir.filePath(QStringLiteral("reporttemplatelabels.cpp"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        const QDir templates(QStringLiteral(SOURCE_ROOT "/resources/report-templates"));
        static const QRegularExpression label(QStringLiteral("tr\\((.*)\\)"));
        for (const QString &name : templates.entryList({QStringLiteral("*.tex")}, QDir::Files)) {
            QFile file(templates.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            for (auto it = label.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();) {
                QString text = it.next().captured(1);
                text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                    .replace(QLatin1Char('"'), QStringLiteral("\\\""));
                out.write("QT_TRANSLATE_NOOP(\"ReportTemplate\", \"" + text.toUtf8() + "\");\n");
            }
        }
        return out.error() == QFileDevice::NoError ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        isolateTestEnvironment(QStringLiteral("tst_translationfile"), m_dir.filePath(QStringLiteral("home")));
        const QString copy = m_dir.filePath(QStringLiteral("en_GB.ts"));
        QVERIFY(QFile::copy(QStringLiteral(SOURCE_ROOT "/resources/translations/en_GB.ts"), copy));
        const QString labels = templateLabelsSource();
        QVERIFY(!labels.isEmpty());

        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(LUPDATE_EXECUTABLE),
                      QStringList{QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-extensions"),
                                  QStringLiteral("cpp,h,ui")}
                          + sourceFolders() + QStringList{labels, QStringLiteral("-ts"), copy});
        QVERIFY2(lupdate.waitForFinished(300000), qPrintable(lupdate.errorString()));
        m_lupdateMessages = QString::fromUtf8(lupdate.readAll());
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
                 qPrintable(m_lupdateMessages));
        m_messages = readMessages(copy);
        QVERIFY2(!m_messages.isEmpty(), qPrintable(m_lupdateMessages));
    }

    // A tr() that lupdate cannot give a context (a free function, a class
    // without a meta object of its own) is looked up in another context than
    // the one lupdate files it under, or not found at all.
    void everyTextHasItsContext()
    {
        QStringList problems;
        static const QRegularExpression located(QStringLiteral("^(.+):(\\d+): (.*)$"),
                                                QRegularExpression::MultilineOption);
        for (auto it = located.globalMatch(m_lupdateMessages); it.hasNext();)
            problems.append(it.next().captured());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // New texts come in unfinished; texts gone from the sources are marked
    // vanished or obsolete.
    void everyTextTranslated()
    {
        QStringList problems;
        for (const Message &message : qAsConst(m_messages)) {
            QString fault = message.type;
            if (fault.isEmpty()
                && std::any_of(message.translations.cbegin(), message.translations.cend(),
                               [](const QString &text) { return text.isEmpty(); }))
                fault = QStringLiteral("empty");
            if (!fault.isEmpty())
                problems.append(QStringLiteral("%1 [%2]: %3").arg(fault, message.context, message.source));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Every translation keeps the source's %1, %2, ...
    void placeholdersKept()
    {
        QStringList problems;
        for (const Message &message : qAsConst(m_messages)) {
            for (const QString &translation : message.translations) {
                if (placeholders(translation) != placeholders(message.source))
                    problems.append(QStringLiteral("[%1]: %2 -> %3").arg(message.context, message.source, translation));
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslationFile)
#include "tst_translationfile.moc"
