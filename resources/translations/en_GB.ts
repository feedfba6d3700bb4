<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="de_DE">
<context>
    <name>AspectRatioPixmapLabel</name>
    <message>
        <source>&lt;i&gt;Kein Bild vorhanden&lt;/i&gt;</source>
        <translation>&lt;i&gt;No picture available&lt;/i&gt;</translation>
    </message>
</context>
<context>
    <name>DialogLibraryManagement</name>
    <message>
        <source>Raman-Bibliotheken verwalten</source>
        <translation>Manage Raman libraries</translation>
    </message>
    <message>
        <source>Wählen Sie die Raman-Bibliotheken aus, die Sie verwenden möchten. Einige Bibliotheken müssen eventuell erst aus dem Internet heruntergeladen werden.</source>
        <translation>Choose the Raman libraries you want to use. Some libraries may have to be downloaded from the internet first.</translation>
    </message>
    <message>
        <source>Eigene hinzufügen ...</source>
        <translation>Add your own ...</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Cache leeren</source>
        <translation>Clear cache</translation>
    </message>
    <message>
        <source>Alle Caches leeren</source>
        <translation>Clear all caches</translation>
    </message>
</context>
<context>
    <name>LibraryDownloadDialog</name>
    <message>
        <source>Raman-Bibliotheken herunterladen</source>
        <translation>Download Raman libraries</translation>
    </message>
    <message>
        <source>Für die gewählten Bibliotheken gelten folgende Lizenzbestimmungen:</source>
        <translation>The chosen libraries come with the following licence terms:</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Von&lt;/b&gt;: &lt;i&gt;${VENDOR_WEBSITE}&lt;/i&gt;&lt;br&gt;
&lt;b&gt;Lizenztext&lt;/b&gt;: ${VENDOR_LICENSE}&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;From&lt;/b&gt;: &lt;i&gt;${VENDOR_WEBSITE}&lt;/i&gt;&lt;br&gt;
&lt;b&gt;Licence&lt;/b&gt;: ${VENDOR_LICENSE}&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Die gewählten Bibliotheken werden heruntergeladen und installiert.</source>
        <translation>The chosen libraries are being downloaded and installed.</translation>
    </message>
    <message>
        <source>Herunterladen:</source>
        <translation>Download:</translation>
    </message>
    <message>
        <source>Starte Download ...</source>
        <translation>Starting download ...</translation>
    </message>
    <message>
        <source>Installieren:</source>
        <translation>Installation:</translation>
    </message>
    <message>
        <source>Warte auf Download ...</source>
        <translation>Waiting for download ...</translation>
    </message>
    <message>
        <source>Fertig: %v von %m</source>
        <translation>Done: %v of %m</translation>
    </message>
    <message>
        <source>Details ...</source>
        <translation>Details ...</translation>
    </message>
    <message>
        <source>Akzeptieren und herunterladen</source>
        <translation>Accept and download</translation>
    </message>
    <message>
        <source>Bibliothek schon vorhanden</source>
        <translation>Library already present</translation>
    </message>
    <message>
        <source>Diese Bibliothek war schon einmal installiert, soll die bestehende Installation in &apos;%1&apos; ersetzt werden?</source>
        <translation>This library was installed before. Replace the installation in &apos;%1&apos;?</translation>
    </message>
    <message>
        <source>Konnte Datei &apos;%1&apos; nicht öffnen.</source>
        <translation>Could not open the file &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>%1 (%2%)</source>
        <translation>%1 (%2%)</translation>
    </message>
    <message>
        <source>Fertig.</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>Installation fehlgeschlagen</source>
        <translation>Installation failed</translation>
    </message>
    <message>
        <source>Die Installation von %1 Bibliotheken ist fehlgeschlagen (%2 erfolgreich installiert)&lt;br&gt;Klicken Sie &apos;Details&apos; für weitere Informationen.</source>
        <translation>The installation of %1 libraries failed (%2 installed successfully)&lt;br&gt;Click &apos;Details&apos; for more information.</translation>
    </message>
</context>
<context>
    <name>LibraryListModel</name>
    <message>
        <source>Aktiviert</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Pfad</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>[installierbar] %1 von %2</source>
        <translation>[installable] %1 from %2</translation>
    </message>
    <message>
        <source>[Standard] %1</source>
        <translation>[Standard] %1</translation>
    </message>
</context>
<context>
    <name>LibraryManagementDialog</name>
    <message>
        <source>Raman-Bibliothek auswählen</source>
        <translation>Choose a Raman library</translation>
    </message>
    <message>
        <source>Alle löschen</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>Das Wiederherstellen aller Caches kann einige Zeit in Anspruch nehmen - wirklich alle löschen?</source>
        <translation>Rebuilding all caches can take some time - really clear them all?</translation>
    </message>
</context>
</TS>
