// The about dialog: placeholders, the label's links and closing.
#include "aboutdialog.h"
#include "languages.h"
#include "testenvironment.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qwt_global.h>

// Tests the about dialog's placeholder filling, label text, link handling and closing. Links are
// routed to openUrl through URL handlers, so no browser is started.
class TestAboutDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Every URL handed to QDesktopServices for the four schemes, in order.
    QList<QUrl> m_opened;

public slots:
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        isolateTestEnvironment(QStringLiteral("tst_aboutdialog"), m_home.path());
        // With a handler registered for a scheme, URLs of that scheme reach openUrl instead of the
        // system. cleanupTestCase removes the handlers again.
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Cleared per test, so each test counts only the links it opened itself.
    void init() { m_opened.clear(); }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString qt = QStringLiteral(QT_VERSION_STR);
        const QString qwt = QStringLiteral(QWT_VERSION_STR);
        // APP_VERSION is filled with the suite version, 1.5.0.
        QTest::newRow("each once") << "{APP_VERSION} {QT_VERSION} {QWT_VERSION}"
                                   << "1.5.0 " + qt + " " + qwt;
        QTest::newRow("every occurrence") << "{QT_VERSION}/{QT_VERSION}{APP_VERSION}{APP_VERSION}"
                                          << qt + "/" + qt + "1.5.0" + "1.5.0";
        // Placeholders match only in upper case and only with both braces.
        QTest::newRow("lower case stays") << "{app_version} {Qt_Version}" << "{app_version} {Qt_Version}";
        QTest::newRow("unbraced stays") << "APP_VERSION {QWT_VERSION" << "APP_VERSION {QWT_VERSION";
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(fillAboutPlaceholders(text), expected);
    }

    void labelNamesTheVersionsBuiltWith()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Über diese Anwendung"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::RichText);
        QCOMPARE(int(label->textInteractionFlags()), 5);
        const QString text = label->text();
        QVERIFY(text.contains(QStringLiteral("<b>Quilmet Version 1.5.0</b>")));
        QVERIFY(text.contains(QStringLiteral("Qt Framework Version " QT_VERSION_STR)));
        QVERIFY(text.contains(QStringLiteral("(Qwt) Version " QWT_VERSION_STR)));
        QVERIFY(text.contains(QStringLiteral("Eigen 3")));
        // No placeholder is left unfilled in the label.
        QVERIFY(!text.contains(QLatin1Char('{')));
    }

    void onlyPlainWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://www.example.org/quilmet/" << true;
        QTest::newRow("https") << "https://www.example.org/" << false;
        QTest::newRow("HTTP in capitals") << "HTTP://www.example.org/" << false;
        QTest::newRow("mail") << "mailto:someone@example.org" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyPlainWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        AboutDialog dialog;
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
        // Emitted directly, as a click on a link in the label would do.
        emit label->linkActivated(link);
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(m_opened.first(), QUrl(link));
    }

    void linksOfTheTextOpen()
    {
        AboutDialog dialog;
        const QString text = dialog.findChild<QLabel *>(QStringLiteral("label"))->text();
        // Every anchor in the label must be a plain http link that handleLinkClicked passes on.
        const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]+)\">"));
        auto it = anchor.globalMatch(text);
        QVERIFY(it.hasNext());
        while (it.hasNext()) {
            const QString link = it.next().captured(1);
            QVERIFY2(link.startsWith(QLatin1String("http://")), qPrintable(link));
            dialog.handleLinkClicked(link);
            QCOMPARE(m_opened.last(), QUrl(link));
        }
    }

    void closing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Close button") << false;
        QTest::newRow("Escape") << true;
    }

    void closing()
    {
        QFETCH(bool, byEscape);
        AboutDialog dialog;
        // The zero timeout runs once exec has started its event loop, so the key or click reaches
        // the shown dialog. Both ways are expected to reject.
        QTimer::singleShot(0, &dialog, [&dialog, byEscape] {
            if (byEscape) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return;
            }
            auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    void englishText()
    {
        // Chooses English before translations are loaded and the dialog is built.
        QSettings().setValue(QStringLiteral("ApplicationLanguage"), QStringLiteral("en_GB"));
        QObject translators;
        loadTranslations(&translators);
        AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About this application"));
        const QString text = dialog.findChild<QLabel *>(QStringLiteral("label"))->text();
        QVERIFY(text.contains(QStringLiteral("<b>Libraries used</b>")));
        QVERIFY(text.contains(QStringLiteral("Qt Framework Version " QT_VERSION_STR)));
        // Removes the language setting again, so the choice does not stay in the settings.
        QSettings().remove(QStringLiteral("ApplicationLanguage"));
    }
};

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
