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
        <name>DialogShowNicePic</name>
        <message>
            <source>Mineral Erkennungsbild</source>
            <translation>Mineral identification picture</translation>
        </message>
    </context>
    <context>
        <name>NicePicWidget</name>
        <message>
            <source>Löschen</source>
            <translation>Delete</translation>
        </message>
    </context>
    <context>
        <name>NewMineralPicDialog</name>
        <message>
            <source>Bild des Minerals in Datenbank aufnehmen</source>
            <translation>Add a picture of the mineral to the database</translation>
        </message>
        <message>
            <source>Copyright</source>
            <translation>Copyright</translation>
        </message>
        <message>
            <source>Mineralname</source>
            <translation>Mineral name</translation>
        </message>
        <message>
            <source>Sammlung</source>
            <translation>Collection</translation>
        </message>
        <message>
            <source>Fundort</source>
            <translation>Locality</translation>
        </message>
        <message>
            <source>Anmerkung</source>
            <translation>Remark</translation>
        </message>
        <message>
            <source>Neues Bild</source>
            <translation>New picture</translation>
        </message>
        <message>
            <source>Speichern</source>
            <translation>Save</translation>
        </message>
        <message>
            <source>Ungültiger Mineralname</source>
            <translation>Invalid mineral name</translation>
        </message>
        <message>
            <source>Unter dem Namen „%1“ können keine Bilder abgelegt werden.</source>
            <translation>Pictures cannot be filed under the name “%1”.</translation>
        </message>
        <message>
            <source>Mineralbild zur Aufnahme in die Datenbank auswählen</source>
            <translation>Choose a mineral picture to add to the database</translation>
        </message>
        <message>
            <source>Bilder im jpg-Format (*.jpg) ;; Alle Dateien (*.*)</source>
            <translation>JPEG pictures (*.jpg) ;; All files (*.*)</translation>
        </message>
        <message>
            <source>Bild nicht gespeichert</source>
            <translation>Picture not stored</translation>
        </message>
        <message>
            <source>Das Bild konnte nicht als %1 abgelegt werden.</source>
            <translation>The picture could not be stored as %1.</translation>
        </message>
        <message>
            <source>Die Bildinformationen konnten nicht als %1 gespeichert werden.</source>
            <translation>The picture information could not be saved as %1.</translation>
        </message>
        <message>
            <source>kein copyright eingegeben</source>
            <translation>no copyright entered</translation>
        </message>
        <message>
            <source>bitte sicherstellen, dass keine Rechte verletzt werden</source>
            <translation>please make sure that no rights are infringed</translation>
        </message>
        <message>
            <source>Kein Bild gespeichert</source>
            <translation>No picture stored</translation>
        </message>
        <message>
            <source>Unter dieser Nummer ist noch kein Bild gespeichert. Bitte zuerst mit „Neues Bild“ ein Bild aufnehmen.</source>
            <translation>No picture is stored under this number yet. Please add a picture with “New picture” first.</translation>
        </message>
    </context>
    <context>
        <name>SaveFileName</name>
        <message>
            <source>%1 existiert bereits. Soll sie ersetzt werden?</source>
            <translation>%1 already exists. Do you want to replace it?</translation>
        </message>
    </context>
    <context>
        <name>StoreNotice</name>
        <message>
            <source>… und %1 weitere</source>
            <translation>… and %1 more</translation>
        </message>
        <message>
            <source>Ein anderes Programm hatte den Ordner seit dem letzten Laden oder Speichern geändert. Seine Fassung liegt jetzt in den Sicherungen:</source>
            <translation>Another program had changed the folder since it was last loaded or saved. Its version is now in the backups:</translation>
        </message>
        <message>
            <source>Diese eigenen Dateien (nicht vom Programm geschrieben) sind nicht im gespeicherten Ordner, sie liegen jetzt hier:</source>
            <translation>These files of your own (not written by the program) are not in the saved folder, they are now here:</translation>
        </message>
        <message>
            <source>Hinweis zum Speichern</source>
            <translation>Note on saving</translation>
        </message>
        <message>
            <source>Die Sicherungen in %1 liegen auf einem anderen Laufwerk als die Messung und können deshalb keine Datei mit ihr teilen: Jedes Speichern kopiert den ganzen alten Ordner dorthin, was Zeit und Platz kostet. Wie die Sicherungen auf das Laufwerk der Messungen kommen, steht in der README.</source>
            <translation>The backups in %1 lie on another drive than the measurement and so cannot share any file with it: each save copies the whole old folder there, which costs time and space. The README says how to put the backups on the measurements' drive.</translation>
        </message>
    </context>
    <context>
        <name>OtherVersionQuestion</name>
        <message>
            <source>Fassung eines anderen Programms ersetzen?</source>
            <translation>Replace another program's version?</translation>
        </message>
        <message>
            <source>Ein anderes Programm hat die Messung in
%1
gespeichert, seit sie hier geladen oder gespeichert wurde. Beim Speichern kommt seine Fassung in die Sicherungen, und der Ordner enthält dann diese Fassung.</source>
            <translation>Another program saved the measurement in
%1
since it was loaded or saved here. Saving moves that program's version to the backups, and the folder then holds this version.</translation>
        </message>
        <message>
            <source>Messpunkte im Ordner: %1, in dieser Fassung: %2.</source>
            <translation>Points in the folder: %1, in this version: %2.</translation>
        </message>
        <message>
            <source>Nur in der Fassung im Ordner:</source>
            <translation>Only in the folder's version:</translation>
        </message>
        <message>
            <source>Nur in dieser Fassung:</source>
            <translation>Only in this version:</translation>
        </message>
        <message>
            <source>Beide Fassungen haben dieselben Messpunkte.</source>
            <translation>Both versions have the same points.</translation>
        </message>
        <message>
            <source>Nr. %1: %2</source>
            <translation>No. %1: %2</translation>
        </message>
        <message>
            <source>nicht identifiziert</source>
            <translation>not identified</translation>
        </message>
        <message>
            <source>… und %1 weitere</source>
            <translation>… and %1 more</translation>
        </message>
        <message>
            <source>Trotzdem speichern</source>
            <translation>Save anyway</translation>
        </message>
        <message>
            <source>Abbrechen</source>
            <translation>Cancel</translation>
        </message>
    </context>
    <context>
        <name>SaveDataModel</name>
        <message>
            <source>Messpunkt Nr. %1 (%2)</source>
            <translation>Measuring point no. %1 (%2)</translation>
        </message>
        <message>
            <source>nicht identifiziert</source>
            <translation>not identified</translation>
        </message>
        <message>
            <source>Foto der Probe (mit Laser)</source>
            <translation>Photo of the sample (with laser)</translation>
        </message>
        <message>
            <source>Spektrum (Graph)</source>
            <translation>Spectrum (graph)</translation>
        </message>
        <message>
            <source>Spektrum (Rohdaten)</source>
            <translation>Spectrum (raw data)</translation>
        </message>
        <message>
            <source>Spektrum (Prozessierte Daten)</source>
            <translation>Spectrum (processed data)</translation>
        </message>
        <message>
            <source>Spektrum (Graph Rohdaten)</source>
            <translation>Spectrum (raw data graph)</translation>
        </message>
        <message>
            <source>Spektrum (CCD-Rohbild)</source>
            <translation>Spectrum (raw CCD image)</translation>
        </message>
        <message>
            <source>Bibliotheks-Suchergebnis</source>
            <translation>Library search result</translation>
        </message>
        <message>
            <source>Bibliotheks-Suchergebnis (Tabelle)</source>
            <translation>Library search result (table)</translation>
        </message>
        <message>
            <source>Spektrum Aufnahmedaten</source>
            <translation>Spectrum exposure data</translation>
        </message>
        <message>
            <source>Automatisch identifiziert</source>
            <translation>Identified automatically</translation>
        </message>
        <message>
            <source>Match-Qualität</source>
            <translation>Match quality</translation>
        </message>
        <message>
            <source>Manuell ausgewählt</source>
            <translation>Selected manually</translation>
        </message>
        <message>
            <source>Belichtungszeit</source>
            <translation>Exposure time</translation>
        </message>
        <message>
            <source>Neutralfilter</source>
            <translation>Neutral density filter</translation>
        </message>
        <message>
            <source>Objektiv</source>
            <translation>Objective</translation>
        </message>
        <message>
            <source>Gain</source>
            <translation>Gain</translation>
        </message>
        <message>
            <source>Temperatur Kamera</source>
            <translation>Camera temperature</translation>
        </message>
        <message>
            <source>Sammlung</source>
            <translation>Collection</translation>
        </message>
        <message>
            <source>Sammlungs-Nummer</source>
            <translation>Collection number</translation>
        </message>
        <message>
            <source>Besitzer</source>
            <translation>Owner</translation>
        </message>
        <message>
            <source>Fundort</source>
            <translation>Find spot</translation>
        </message>
        <message>
            <source>Fundjahr</source>
            <translation>Year found</translation>
        </message>
        <message>
            <source>Funddatum</source>
            <translation>Date found</translation>
        </message>
        <message>
            <source>ID-Nummer</source>
            <translation>ID number</translation>
        </message>
        <message>
            <source>Daten aufgenommen</source>
            <translation>Data recorded</translation>
        </message>
        <message>
            <source>Daten bearbeitet</source>
            <translation>Data edited</translation>
        </message>
        <message>
            <source>Daten-Version</source>
            <translation>Data version</translation>
        </message>
        <message>
            <source>%1 (erstellt: %2)</source>
            <translation>%1 (created: %2)</translation>
        </message>
        <message>
            <source>8 oder früher</source>
            <translation>8 or earlier</translation>
        </message>
    </context>
    <context>
        <name>GetSampleDataDialog</name>
        <message>
            <source>Sample-Daten</source>
            <translation>Sample data</translation>
        </message>
        <message>
            <source>Probenidentifikation</source>
            <translation>Sample identification</translation>
        </message>
        <message>
            <source>Besitzer</source>
            <translation>Owner</translation>
        </message>
        <message>
            <source>Sammlung</source>
            <translation>Collection</translation>
        </message>
        <message>
            <source>Sammlungs-Nummer</source>
            <translation>Collection number</translation>
        </message>
        <message>
            <source>Probenherkunft</source>
            <translation>Sample origin</translation>
        </message>
        <message>
            <source>Fundstelle  </source>
            <translation>Find spot  </translation>
        </message>
        <message>
            <source>z. B. Grube Clara</source>
            <translation>e.g. Clara mine</translation>
        </message>
        <message>
            <source>Funddatum   </source>
            <translation>Date found   </translation>
        </message>
        <message>
            <source>kein Datum</source>
            <translation>no date</translation>
        </message>
        <message>
            <source>unbekannt</source>
            <translation>unknown</translation>
        </message>
        <message>
            <source>...</source>
            <translation>...</translation>
        </message>
        <message>
            <source>Format</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>&amp;Jahr</source>
            <translation>&amp;Year</translation>
        </message>
        <message>
            <source>Jahr/Monat/Tag</source>
            <translation>Year/month/day</translation>
        </message>
        <message>
            <source>Bewertung</source>
            <translation>Rating</translation>
        </message>
        <message>
            <source>Qualität der Analyse</source>
            <translation>Quality of the analysis</translation>
        </message>
        <message>
            <source>Kurzanmerkung (maximal 5 Zeilen a 80 Zeichen)</source>
            <translation>Short remark (at most 5 lines of 80 characters)</translation>
        </message>
    </context>
    <context>
        <name>SampleDataDialog</name>
        <message>
            <source>Unbenannt</source>
            <translation>Unnamed</translation>
        </message>
    </context>
    <context>
        <name>DialogDate</name>
        <message>
            <source>Funddatum für Bericht</source>
            <translation>Date found for the report</translation>
        </message>
    </context>
    <context>
        <name>DialogGenerateReport</name>
        <message>
            <source>Bericht generieren</source>
            <translation>Generate report</translation>
        </message>
        <message>
            <source>Allgemein</source>
            <translation>General</translation>
        </message>
        <message>
            <source>Pfad zu pdflatex:</source>
            <translation>Path to pdflatex:</translation>
        </message>
        <message>
            <source>...</source>
            <translation>...</translation>
        </message>
        <message>
            <source>Öffnen wenn fertig:</source>
            <translation>Open when done:</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>Stil</source>
            <translation>Style</translation>
        </message>
        <message>
            <source>Eigenes Template:</source>
            <translation>Own template:</translation>
        </message>
        <message>
            <source>Pfad zum Template</source>
            <translation>Path to the template</translation>
        </message>
        <message>
            <source>Eigenes Logo:</source>
            <translation>Own logo:</translation>
        </message>
        <message>
            <source>Pfad zur Bilddatei</source>
            <translation>Path to the image file</translation>
        </message>
        <message>
            <source>Klicken Sie "Ok", um das Dokument zu generieren.</source>
            <translation>Click "Ok" to generate the document.</translation>
        </message>
    </context>
    <context>
        <name>GenerateReportDialog</name>
        <message>
            <source>TeX-Compiler auswählen</source>
            <translation>Choose the TeX compiler</translation>
        </message>
        <message>
            <source>Kein gültiges Programm</source>
            <translation>Not a valid program</translation>
        </message>
        <message>
            <source>Bitte wählen Sie eine ausführbare Datei aus.</source>
            <translation>Please choose an executable file.</translation>
        </message>
        <message>
            <source>Template auswählen</source>
            <translation>Choose a template</translation>
        </message>
        <message>
            <source>LaTeX-Dateien (*.tex);;</source>
            <translation>LaTeX files (*.tex);;</translation>
        </message>
        <message>
            <source>Logo auswählen</source>
            <translation>Choose a logo</translation>
        </message>
        <message>
            <source>Bericht speichern</source>
            <translation>Save report</translation>
        </message>
        <message>
            <source>PDF-Dokumente (*.pdf) ;;</source>
            <translation>PDF documents (*.pdf) ;;</translation>
        </message>
        <message>
            <source>Bericht generieren fehlgeschlagen</source>
            <translation>Generating the report failed</translation>
        </message>
        <message>
            <source>Das Generieren des Berichts ist fehlgeschlagen.</source>
            <translation>Generating the report failed.</translation>
        </message>
        <message>
            <source>Bericht generiert</source>
            <translation>Report generated</translation>
        </message>
        <message>
            <source>Der Bericht wurde erstellt, mit diesen Hinweisen:</source>
            <translation>The report was created, with these notes:</translation>
        </message>
    </context>
    <context>
        <name>RamanLibraryModel</name>
        <message>
            <source>Wird geladen ...</source>
            <translation>Loading ...</translation>
        </message>
        <message>
            <source>Erg</source>
            <translation>Score</translation>
        </message>
        <message>
            <source>Mineral</source>
            <translation>Mineral</translation>
        </message>
        <message>
            <source>Formel</source>
            <translation>Formula</translation>
        </message>
        <message>
            <source>Ident Nr.</source>
            <translation>Ident No.</translation>
        </message>
        <message>
            <source>RRUFFID</source>
            <translation>RRUFF ID</translation>
        </message>
        <message>
            <source>Bilder</source>
            <translation>Pictures</translation>
        </message>
        <message>
            <source>Datenbank</source>
            <translation>Database</translation>
        </message>
    </context>
    <context>
        <name>dialogsetcorrelationparams</name>
        <message>
            <source>Matching Parameter</source>
            <translation>Matching Parameters</translation>
        </message>
        <message>
            <source>Peaksuche</source>
            <translation>Peak search</translation>
        </message>
        <message>
            <source>Minimal-Faktor über Rauschen</source>
            <translation>Minimum factor above noise</translation>
        </message>
        <message>
            <source>Peak sicher über Rauschen bei</source>
            <translation>Peak certainly above noise at</translation>
        </message>
        <message>
            <source>Überprüfte Breite (1/cm)</source>
            <translation>Checked width (1/cm)</translation>
        </message>
        <message>
            <source>Breite für Mittelpunktsberechnung (1/cm)</source>
            <translation>Width for centre calculation (1/cm)</translation>
        </message>
        <message>
            <source>Minimale Flankenhöhe</source>
            <translation>Minimum flank height</translation>
        </message>
        <message>
            <source>Ideale Flankenhöhe</source>
            <translation>Ideal flank height</translation>
        </message>
        <message>
            <source>Gewichtungs-Multiplikator für klare Flanken</source>
            <translation>Weighting multiplier for clear flanks</translation>
        </message>
        <message>
            <source>Peak-Minimalhöhe (absolut)</source>
            <translation>Minimum peak height (absolute)</translation>
        </message>
        <message>
            <source>Peak-Maximalbreite (1/cm)</source>
            <translation>Maximum peak width (1/cm)</translation>
        </message>
        <message>
            <source>Generelle Einstellungen zur Suchstrategie</source>
            <translation>General settings of the search strategy</translation>
        </message>
        <message>
            <source>Maximale Abweichung Wellenzahl</source>
            <translation>Maximum wavenumber deviation</translation>
        </message>
        <message>
            <source>Abzug für klare unpassende Linien</source>
            <translation>Penalty for clear unmatched lines</translation>
        </message>
        <message>
            <source>Toleranz Ignorieren unpassender Linien</source>
            <translation>Tolerance for ignoring unmatched lines</translation>
        </message>
        <message>
            <source>Toleranz für perfekte Übereinstimmung</source>
            <translation>Tolerance for a perfect match</translation>
        </message>
        <message>
            <source>Wellenzahl Peaks (Differenz 1/cm)</source>
            <translation>Peak wavenumber (difference 1/cm)</translation>
        </message>
        <message>
            <source>Breite Peaks (Verhältnis)</source>
            <translation>Peak width (ratio)</translation>
        </message>
        <message>
            <source>Energie Peaks (Verhältnis)</source>
            <translation>Peak energy (ratio)</translation>
        </message>
        <message>
            <source>Optionen</source>
            <translation>Options</translation>
        </message>
        <message>
            <source>Auf Standardwerte zurücksetzen</source>
            <translation>Reset to default values</translation>
        </message>
        <message>
            <source>Zurücksetzen</source>
            <translation>Reset</translation>
        </message>
    </context>
    <context>
        <name>DialogLCAnalysisProgress</name>
        <message>
            <source>Korrelations-Ergebnisse</source>
            <translation>Correlation results</translation>
        </message>
        <message>
            <source>Die Datenbank wird nach Paaren von Spektren durchsucht, die in Summe zu dem Analysierten passen.</source>
            <translation>The database is searched for pairs of spectra whose sum matches the analysed one.</translation>
        </message>
        <message>
            <source>Fertig: </source>
            <translation>Done: </translation>
        </message>
        <message>
            <source>Folgende Kombinationen aus zwei Mineralien sind plausibel für das geladene Spektrum (doppelklicken zum Ansehen):</source>
            <translation>The following combinations of two minerals are plausible for the loaded spectrum (double-click to view):</translation>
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
            <source>Fertig: %v von %m, davon %1 fehlgeschlagen</source>
            <translation>Done: %v of %m, %1 of them failed</translation>
        </message>
        <message>
            <source>Fehlgeschlagen: %1</source>
            <translation>Failed: %1</translation>
        </message>
        <message>
            <source>%1: fehlgeschlagen</source>
            <translation>%1: failed</translation>
        </message>
        <message>
            <source>Nichts installiert.</source>
            <translation>Nothing installed.</translation>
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
            <source>Diese Bibliothek war schon einmal installiert, soll die bestehende Installation in '%1' ersetzt werden?</source>
            <translation>This library was installed before. Replace the installation in '%1'?</translation>
        </message>
        <message>
            <source>Konnte Datei '%1' nicht öffnen.</source>
            <translation>Could not open the file '%1'.</translation>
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
            <source>Die Installation von %1 Bibliotheken ist fehlgeschlagen (%2 erfolgreich installiert)&lt;br&gt;Klicken Sie 'Details' für weitere Informationen.</source>
            <translation>The installation of %1 libraries failed (%2 installed successfully)&lt;br&gt;Click 'Details' for more information.</translation>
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
    <context>
        <name>SaveDataDisplayWidget</name>
        <message>
            <source>Metadaten bearbeiten ...</source>
            <translation>Edit metadata ...</translation>
        </message>
        <message>
            <source>Neu analysieren ...</source>
            <translation>Analyse again ...</translation>
        </message>
        <message>
            <source>Keine Vorschau verfügbar</source>
            <translation>No preview available</translation>
        </message>
        <message>
            <source>Fehler beim Speichern</source>
            <translation>Error while saving</translation>
        </message>
        <message>
            <source>Daten löschen</source>
            <translation>Delete data</translation>
        </message>
        <message>
            <source>&lt;p&gt;Alle Daten in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;wirklich löschen?&lt;/p&gt;</source>
            <translation>&lt;p&gt;Really delete all data in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;?&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Daten nicht gelöscht</source>
            <translation>Data not deleted</translation>
        </message>
        <message>
            <source>&lt;p&gt;Die Daten in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;wurden nicht gelöscht: Der Ordner enthält nicht mehr diese Messung, enthält eine weitere Messung oder ließ sich nicht vollständig entfernen.&lt;/p&gt;</source>
            <translation>&lt;p&gt;The data in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;were not deleted: the folder no longer holds this measurement, holds another measurement, or could not be removed completely.&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Messpunkt auswählen</source>
            <translation>Select a measuring point</translation>
        </message>
        <message>
            <source>Bitte wählen Sie zuerst einen Messpunkt aus.</source>
            <translation>Please select a measuring point first.</translation>
        </message>
        <message>
            <source>Änderungen speichern?</source>
            <translation>Save changes?</translation>
        </message>
        <message>
            <source>Die ausgewählten Speicherdaten wurden geändert. Möchten Sie die Änderungen speichern?</source>
            <translation>The selected measurement data have been changed. Do you want to save the changes?</translation>
        </message>
        <message>
            <source>Als aktiv setzen</source>
            <translation>Set as active</translation>
        </message>
        <message>
            <source>Messung löschen</source>
            <translation>Delete measurement</translation>
        </message>
        <message>
            <source>Daten analysieren ...</source>
            <translation>Analyse data ...</translation>
        </message>
        <message>
            <source>Ordner im Datei-Browser anzeigen ...</source>
            <translation>Show folder in file browser ...</translation>
        </message>
        <message>
            <source>Für Bibliothek exportieren ...</source>
            <translation>Export for library ...</translation>
        </message>
        <message>
            <source>Bericht erzeugen ...</source>
            <translation>Create report ...</translation>
        </message>
        <message>
            <source>Der Messpunkt und alle enthaltenen Daten gehen verloren. Fortfahren?</source>
            <translation>The measuring point and all its data will be lost. Continue?</translation>
        </message>
        <message>
            <source>Analyse nicht gespeichert</source>
            <translation>Analysis not saved</translation>
        </message>
        <message>
            <source>Der analysierte Messpunkt existiert nicht mehr. Das Ergebnis der Analyse kann nicht gespeichert werden.</source>
            <translation>The analysed measuring point no longer exists. The result of the analysis cannot be saved.</translation>
        </message>
        <message>
            <source>Kein Ordner</source>
            <translation>No folder</translation>
        </message>
        <message>
            <source>Messpunkt Nr. %1 enthält keine Daten und hat daher keinen Ordner.</source>
            <translation>Measuring point no. %1 holds no data and therefore has no folder.</translation>
        </message>
        <message>
            <source>Messpunkt Nr. %1 ist noch nicht gespeichert. Sein Ordner entsteht beim nächsten Speichern.</source>
            <translation>Measuring point no. %1 has not been saved yet. Its folder is created by the next save.</translation>
        </message>
        <message>
            <source>Der Ordner von Messpunkt Nr. %1 lässt sich nicht lesen: Er fehlt.</source>
            <translation>The folder of measuring point no. %1 cannot be read: it is missing.</translation>
        </message>
        <message>
            <source>Kein Bericht</source>
            <translation>No report</translation>
        </message>
        <message>
            <source>Der Ordner von Messpunkt Nr. %1 lässt sich nicht lesen. Ein Bericht zeigt, was dieser Ordner enthält.</source>
            <translation>The folder of measuring point no. %1 cannot be read. A report shows what that folder holds.</translation>
        </message>
    </context>
    <context>
        <name>DialogDisplaySaveData</name>
        <message>
            <source>Ergebnis-Browser</source>
            <translation>Result browser</translation>
        </message>
    </context>
    <context>
        <name>DialogSearchLib</name>
        <message>
            <source>Ergebnis analysieren</source>
            <translation>Analyse result</translation>
        </message>
        <message>
            <source>toolBar</source>
            <translation>toolBar</translation>
        </message>
    </context>
    <context>
        <name>SpectrumAnalysisWidget</name>
        <message>
            <source>Form</source>
            <translation>Form</translation>
        </message>
        <message>
            <source>Z&amp;uschneiden</source>
            <translation>Cr&amp;op</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Start</translation>
        </message>
        <message>
            <source> 1/cm</source>
            <translation> 1/cm</translation>
        </message>
        <message>
            <source>Ende</source>
            <translation>End</translation>
        </message>
        <message>
            <source>&amp;Glättungsfilter</source>
            <translation>&amp;Smoothing filter</translation>
        </message>
        <message>
            <source>Breite</source>
            <translation>Width</translation>
        </message>
        <message>
            <source>&lt;p&gt;Anzahl der gemittelten Punkte&lt;/p&gt;</source>
            <translation>&lt;p&gt;Number of averaged points&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Ordnung</source>
            <translation>Order</translation>
        </message>
        <message>
            <source>&lt;p&gt;Polynom-Ordnung. Vorsichtig verwenden, im Zweifel erhöhen Sie zuerst die Breite.&lt;/p&gt;</source>
            <translation>&lt;p&gt;Polynomial order. Use with care; when in doubt, increase the width first.&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Un&amp;tergrund entfernen</source>
            <translation>Remove &amp;background</translation>
        </message>
        <message>
            <source>Methode</source>
            <translation>Method</translation>
        </message>
        <message>
            <source>Goldindec</source>
            <translation>Goldindec</translation>
        </message>
        <message>
            <source>Splines</source>
            <translation>Splines</translation>
        </message>
        <message>
            <source>Manuell mit Splines</source>
            <translation>Manual with splines</translation>
        </message>
        <message>
            <source>Separat anzeigen</source>
            <translation>Show separately</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-style:italic;"&gt;Keine Optionen verfügbar.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-style:italic;"&gt;No options available.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Kontrollpunkte</source>
            <translation>Control points</translation>
        </message>
        <message>
            <source>Dynamisch</source>
            <translation>Dynamic</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Wenn aktiviert, erlaubt dem Spline-Algorithmus die Stützpunkte so zu verschieben, dass das Ergebnis nach Abzug des Hintergrunds positiv bleibt&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;When enabled, lets the spline algorithm move its support points so that the result stays positive after the background is removed&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Bearbeiten</source>
            <translation>Edit</translation>
        </message>
        <message>
            <source>Aktiviert (Strg+E)</source>
            <translation>Enabled (Ctrl+E)</translation>
        </message>
        <message>
            <source>Zurücksetzen</source>
            <translation>Reset</translation>
        </message>
        <message>
            <source>Auto</source>
            <translation>Auto</translation>
        </message>
        <message>
            <source>Identifi&amp;zieren</source>
            <translation>Identif&amp;y</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-style:italic;"&gt;Siehe Panel auf der rechten Seite.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" font-style:italic;"&gt;See the panel on the right.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Endergebnis</source>
            <translation>Final result</translation>
        </message>
        <message>
            <source>automatischer Vorschlag</source>
            <translation>automatic suggestion</translation>
        </message>
        <message>
            <source>manuelle Selektion</source>
            <translation>manual selection</translation>
        </message>
        <message>
            <source>individuelle Bezeichnung</source>
            <translation>custom name</translation>
        </message>
        <message>
            <source>nicht identifiziert</source>
            <translation>not identified</translation>
        </message>
        <message>
            <source>Bezeichnung für das Material</source>
            <translation>Name of the material</translation>
        </message>
        <message>
            <source>Ergebnisse speichern</source>
            <translation>Save results</translation>
        </message>
        <message>
            <source>Exportieren</source>
            <translation>Export</translation>
        </message>
        <message>
            <source>Spektrum</source>
            <translation>Spectrum</translation>
        </message>
        <message>
            <source>Ctrl+Alt+S</source>
            <translation>Ctrl+Alt+S</translation>
        </message>
        <message>
            <source>Ergebnis speichern</source>
            <translation>Save result</translation>
        </message>
        <message>
            <source>Speichert das dargestellte Ergebnis für die aktuelle Messung (Ctrl+S)</source>
            <translation>Saves the shown result for the current measurement (Ctrl+S)</translation>
        </message>
        <message>
            <source>Ctrl+S</source>
            <translation>Ctrl+S</translation>
        </message>
        <message>
            <source>Suchoptionen</source>
            <translation>Search options</translation>
        </message>
        <message>
            <source>Peak-Erkennung</source>
            <translation>Peak detection</translation>
        </message>
        <message>
            <source>Korrelation</source>
            <translation>Correlation</translation>
        </message>
        <message>
            <source>Manuelle Peak-Auswahl</source>
            <translation>Manual peak selection</translation>
        </message>
        <message>
            <source>Zeige Linien</source>
            <translation>Show lines</translation>
        </message>
        <message>
            <source>Empfindlichkeit</source>
            <translation>Sensitivity</translation>
        </message>
        <message>
            <source>Details ...</source>
            <translation>Details ...</translation>
        </message>
        <message>
            <source>Nur dargestellter Bereich</source>
            <translation>Shown range only</translation>
        </message>
        <message>
            <source>Auf Peaks einrasten:</source>
            <translation>Snap to peaks:</translation>
        </message>
        <message>
            <source>Andere ignorieren:</source>
            <translation>Ignore others:</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Falls aktiviert, werden nicht manuell ausgewählte Linien in Referenz-Spektren nicht in die Suche einbezogen. Dies führt dazu, dass alle Spektren gefunden werden, die mindestens die ausgewählten Linien besitzen -- unabhängig davon, ob es in der Referenz weitere Linien gibt, die nicht ausgewählt sind.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;When enabled, lines of reference spectra that were not selected by hand are left out of the search. All spectra that have at least the selected lines are found -- whether or not the reference has further lines that are not selected.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Linien:</source>
            <translation>Lines:</translation>
        </message>
        <message>
            <source>Autom. Vorschlag</source>
            <translation>Autom. suggestion</translation>
        </message>
        <message>
            <source>Alle löschen</source>
            <translation>Delete all</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Löscht alle Linien aus dem Diagramm. Rechtsklick auf dem Diagramm löscht einzelne Linien.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deletes all lines from the plot. A right click on the plot deletes single lines.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>Empfindlichkeit:</source>
            <translation>Sensitivity:</translation>
        </message>
        <message>
            <source>Mineralname</source>
            <translation>Mineral name</translation>
        </message>
        <message>
            <source>Filter (Ctrl+F: Suchen, Ctrl+G: Ergebnis)</source>
            <translation>Filter (Ctrl+F: search, Ctrl+G: result)</translation>
        </message>
        <message>
            <source>Elemente</source>
            <translation>Elements</translation>
        </message>
        <message>
            <source>Elemente (Na) oder Gruppen (:H2O), Komma-getrennt</source>
            <translation>Elements (Na) or groups (:H2O), comma-separated</translation>
        </message>
        <message>
            <source>Darstellung</source>
            <translation>Display</translation>
        </message>
        <message>
            <source>Zeige Probenspektrum</source>
            <translation>Show sample spectrum</translation>
        </message>
        <message>
            <source>Anzahl Einträge:</source>
            <translation>Number of entries:</translation>
        </message>
        <message>
            <source>0</source>
            <translation>0</translation>
        </message>
        <message>
            <source>Prozessierte Daten</source>
            <translation>Processed data</translation>
        </message>
        <message>
            <source>Rohdaten</source>
            <translation>Raw data</translation>
        </message>
        <message>
            <source>Referenz</source>
            <translation>Reference</translation>
        </message>
        <message>
            <source>Peakliste</source>
            <translation>Peak list</translation>
        </message>
        <message>
            <source>Zoom zurücksetzen</source>
            <translation>Reset zoom</translation>
        </message>
        <message>
            <source>Y-Achse automatisch</source>
            <translation>Automatic y axis</translation>
        </message>
        <message>
            <source>Auswahl aufheben</source>
            <translation>Clear selection</translation>
        </message>
        <message>
            <source>Zwei-Mineralien-Suche ...</source>
            <translation>Two-mineral search ...</translation>
        </message>
        <message>
            <source>Linienhäufigkeiten anzeigen</source>
            <translation>Show line frequencies</translation>
        </message>
        <message>
            <source>Spektrum für Bibliothek</source>
            <translation>Spectrum for library</translation>
        </message>
        <message>
            <source>Exportiert das analysierte Spektrum zur Verwendung in einer eigenen Bibliothek</source>
            <translation>Exports the analysed spectrum for use in a library of your own</translation>
        </message>
    </context>
    <context>
        <name>SpectrumAnalysisWindow</name>
        <message>
            <source>Extras ...</source>
            <translation>Extras ...</translation>
        </message>
    </context>
    <context>
        <name>SpectrumProcessingWidget</name>
        <message>
            <source>Export fehlgeschlagen</source>
            <translation>Export failed</translation>
        </message>
        <message>
            <source>Die Datei %1 konnte nicht geschrieben werden.</source>
            <translation>The file %1 could not be written.</translation>
        </message>
        <message>
            <source>Spektrum exportieren</source>
            <translation>Export spectrum</translation>
        </message>
        <message>
            <source>Text (*.txt)</source>
            <translation>Text (*.txt)</translation>
        </message>
        <message>
            <source>Keine Peaks</source>
            <translation>No peaks</translation>
        </message>
        <message>
            <source>Keine Peaks ausgewählt oder erkannt.</source>
            <translation>No peaks selected or detected.</translation>
        </message>
        <message>
            <source>Peak-Liste exportieren</source>
            <translation>Export peak list</translation>
        </message>
        <message>
            <source>Fertig: %1 k von %2 k (%3 m %4 s übrig)</source>
            <translation>Done: %1 k of %2 k (%3 m %4 s left)</translation>
        </message>
        <message>
            <source>nicht identifizierbar</source>
            <translation>not identifiable</translation>
        </message>
        <message>
            <source>Analysiertes Spektrum</source>
            <translation>Analysed spectrum</translation>
        </message>
        <message>
            <source>Hintergrundsignal</source>
            <translation>Background signal</translation>
        </message>
        <message>
            <source>Linienhäufigkeiten</source>
            <translation>Line frequencies</translation>
        </message>
        <message>
            <source>Zoom zurücksetzen</source>
            <translation>Reset zoom</translation>
        </message>
        <message>
            <source>Dieses Spektrum analysieren</source>
            <translation>Analyse this spectrum</translation>
        </message>
        <message>
            <source>RRUFF-Seite im Browser anzeigen</source>
            <translation>Show RRUFF page in the browser</translation>
        </message>
        <message>
            <source>Mindat-Seite im Browser anzeigen</source>
            <translation>Show Mindat page in the browser</translation>
        </message>
        <message>
            <source>Mineralienatlas-Seite im Browser anzeigen</source>
            <translation>Show Mineralienatlas page in the browser</translation>
        </message>
        <message>
            <source>Erkennungs-Bild anzeigen</source>
            <translation>Show identification picture</translation>
        </message>
        <message>
            <source>Erkennungs-Bild hinzufügen für %1</source>
            <translation>Add identification picture for %1</translation>
        </message>
    </context>
    <context>
        <name>ExportForLibrary</name>
        <message>
            <source>Spektrum für Bibliothek exportieren</source>
            <translation>Export spectrum to library</translation>
        </message>
        <message>
            <source>Bibliothek</source>
            <translation>Library</translation>
        </message>
        <message>
            <source>Durchsuchen ...</source>
            <translation>Browse ...</translation>
        </message>
        <message>
            <source>Cache neu erzeugen</source>
            <translation>Rebuild cache</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>Name des Eintrags</source>
            <translation>Name of the entry</translation>
        </message>
        <message>
            <source>Laser-Wellenlänge nominal</source>
            <translation>Nominal laser wavelength</translation>
        </message>
        <message>
            <source> nm</source>
            <translation> nm</translation>
        </message>
        <message>
            <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Chemische Zusammensetzung [&lt;a href="tip"&gt;&lt;span style=" text-decoration: underline; color:#2980b9;"&gt;Hilfe&lt;/span&gt;&lt;/a&gt;]&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
            <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Chemical composition [&lt;a href="tip"&gt;&lt;span style=" text-decoration: underline; color:#2980b9;"&gt;Help&lt;/span&gt;&lt;/a&gt;]&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
        </message>
        <message>
            <source>HTML, leer lassen um nach Namen zuzuordnen</source>
            <translation>HTML, leave empty to assign by name</translation>
        </message>
        <message>
            <source>Vorschau</source>
            <translation>Preview</translation>
        </message>
        <message>
            <source>Chemie gültig für</source>
            <translation>Chemistry valid for</translation>
        </message>
        <message>
            <source>nur diesen Eintrag</source>
            <translation>this entry only</translation>
        </message>
        <message>
            <source>alle Einträge mit demselben Namen</source>
            <translation>all entries with the same name</translation>
        </message>
        <message>
            <source>Orientierung</source>
            <translation>Orientation</translation>
        </message>
        <message>
            <source>undefiniert</source>
            <translation>undefined</translation>
        </message>
        <message>
            <source>0° CCW</source>
            <translation>0° CCW</translation>
        </message>
        <message>
            <source>45° CCW</source>
            <translation>45° CCW</translation>
        </message>
        <message>
            <source>90° CCW</source>
            <translation>90° CCW</translation>
        </message>
    </context>
    <context>
        <name>QDialog</name>
        <message>
            <source>Exportieren</source>
            <translation>Export</translation>
        </message>
        <message>
            <source>Bibliotheksordner auswählen</source>
            <translation>Choose library folder</translation>
        </message>
        <message>
            <source>Tippen Sie ^ oder _, um den HTML-Code für hoch- bzw. tiefgestellten Text einzufügen.</source>
            <translation>Type ^ or _ to insert the HTML code for superscript or subscript text.</translation>
        </message>
        <message>
            <source>Ungültiger Name</source>
            <translation>Invalid name</translation>
        </message>
        <message>
            <source>Bitte geben Sie einen gültigen Namen an.</source>
            <translation>Please enter a valid name.</translation>
        </message>
        <message>
            <source>Ungültiger Ordner</source>
            <translation>Invalid folder</translation>
        </message>
        <message>
            <source>Bitte wählen Sie einen vorhandenen Bibliotheksordner aus.</source>
            <translation>Please choose an existing library folder.</translation>
        </message>
        <message>
            <source>Export fehlgeschlagen</source>
            <translation>Export failed</translation>
        </message>
        <message>
            <source>Das Spektrum konnte nicht nach %1 geschrieben werden.</source>
            <translation>The spectrum could not be written to %1.</translation>
        </message>
        <message>
            <source>Die chemische Zusammensetzung konnte nicht in %1 eingetragen werden.</source>
            <translation>The chemical composition could not be added to %1.</translation>
        </message>
        <message>
            <source>Der Cache der Bibliothek %1 konnte nicht neu erzeugt werden.</source>
            <translation>The cache of the library %1 could not be rebuilt.</translation>
        </message>
    </context>
    <context>
        <name>SaveDataBrowseModel</name>
        <message>
            <source>#</source>
            <translation>#</translation>
        </message>
        <message>
            <source>Bewertung</source>
            <translation>Rating</translation>
        </message>
        <message>
            <source>Sammlung</source>
            <translation>Collection</translation>
        </message>
        <message>
            <source>Bezeichnung</source>
            <translation>Label</translation>
        </message>
        <message>
            <source>Inhalte</source>
            <translation>Contents</translation>
        </message>
        <message>
            <source>Erstellt</source>
            <translation>Created</translation>
        </message>
        <message>
            <source>Geändert</source>
            <translation>Modified</translation>
        </message>
        <message>
            <source>Eindeutige ID</source>
            <translation>Unique ID</translation>
        </message>
    </context>
    <context>
        <name>SaveDataBrowseWidget</name>
        <message>
            <source>Form</source>
            <translation>Form</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>Filter</translation>
        </message>
        <message>
            <source>Eigentümer enthält</source>
            <translation>Owner contains</translation>
        </message>
        <message>
            <source>Ergebnis enthält</source>
            <translation>Result contains</translation>
        </message>
        <message>
            <source>Bezeichnung enthält</source>
            <translation>Label contains</translation>
        </message>
        <message>
            <source>Bewertung mindestens</source>
            <translation>Rating at least</translation>
        </message>
        <message>
            <source>Leere ausblenden</source>
            <translation>Hide empty</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>Unbewertete ausblenden</source>
            <translation>Hide unrated</translation>
        </message>
        <message>
            <source>Angezeigte Spalten</source>
            <translation>Columns shown</translation>
        </message>
        <message>
            <source>Konfigurieren ...</source>
            <translation>Configure ...</translation>
        </message>
        <message>
            <source>Speicherdaten-Quellverzeichnis auswählen</source>
            <translation>Choose the source folder of the saved data</translation>
        </message>
    </context>
    <context>
        <name>DialogSelectTableColumns</name>
        <message>
            <source>Tabellen-Spalten auswählen</source>
            <translation>Choose table columns</translation>
        </message>
        <message>
            <source>Wählen Sie die Spalten aus, die in der Datei-Liste angezeigt werden sollen.</source>
            <translation>Choose the columns to show in the file list.</translation>
        </message>
    </context>
    <context>
        <name>BrowserMainWindow</name>
        <message>
            <source>Dorrit</source>
            <translation>Dorrit</translation>
        </message>
        <message>
            <source>&amp;Datei</source>
            <translation>&amp;File</translation>
        </message>
        <message>
            <source>Backup-&amp;Kopien</source>
            <translation>Backup &amp;copies</translation>
        </message>
        <message>
            <source>Lan&amp;guage</source>
            <translation>Lan&amp;guage</translation>
        </message>
        <message>
            <source>toolBar</source>
            <translation>toolBar</translation>
        </message>
        <message>
            <source>&amp;Quellverzeichnis auswählen ...</source>
            <translation>Choose &amp;source folder ...</translation>
        </message>
        <message>
            <source>Ctrl+O</source>
            <translation>Ctrl+O</translation>
        </message>
        <message>
            <source>&amp;Änderungen speichern</source>
            <translation>&amp;Save changes</translation>
        </message>
        <message>
            <source>Ctrl+S</source>
            <translation>Ctrl+S</translation>
        </message>
        <message>
            <source>&amp;Beenden</source>
            <translation>&amp;Quit</translation>
        </message>
        <message>
            <source>&amp;Automatische Backups durchsuchen ...</source>
            <translation>Browse &amp;automatic backups ...</translation>
        </message>
        <message>
            <source>Alle &amp;Backup-Daten löschen</source>
            <translation>Delete all &amp;backup data</translation>
        </message>
        <message>
            <source>Neu laden</source>
            <translation>Reload</translation>
        </message>
        <message>
            <source>Lädt die Liste der Speicherdaten neu von der Festplatte.</source>
            <translation>Reloads the list of saved data from disk.</translation>
        </message>
        <message>
            <source>Eintrag löschen</source>
            <translation>Delete entry</translation>
        </message>
        <message>
            <source>Bericht erzeugen</source>
            <translation>Create report</translation>
        </message>
        <message>
            <source>[%1] Dorrit</source>
            <translation>[%1] Dorrit</translation>
        </message>
        <message>
            <source>Fertig.</source>
            <translation>Done.</translation>
        </message>
        <message>
            <source>Lade Speicherdaten: %1 von etwa %2 (%3%) ...</source>
            <translation>Loading saved data: %1 of about %2 (%3%) ...</translation>
        </message>
        <message>
            <source>Daten löschen</source>
            <translation>Delete data</translation>
        </message>
        <message>
            <source>&lt;p&gt;Alle Backups in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;wirklich löschen?&lt;/p&gt;</source>
            <translation>&lt;p&gt;Really delete all backups in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;?&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Nicht gelöscht</source>
            <translation>Not deleted</translation>
        </message>
        <message>
            <source>&lt;p&gt;Die angezeigte Messung in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;liegt nicht innerhalb des Quellverzeichnisses&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%2&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;und wird deshalb nicht gelöscht.&lt;/p&gt;</source>
            <translation>&lt;p&gt;The measurement shown in&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%1&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;does not lie inside the source folder&lt;/p&gt;&lt;p&gt;&lt;tt&gt;%2&lt;/tt&gt;&lt;/p&gt;&lt;p&gt;and is therefore not deleted.&lt;/p&gt;</translation>
        </message>
    </context>
    <context>
        <name>AboutDialog</name>
        <message>
            <source>Über diese Anwendung</source>
            <translation>About this application</translation>
        </message>
        <message>
            <source>&lt;p&gt;&lt;b&gt;Quilmet Version {APP_VERSION}&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Quilmet öffnet Raman-Spektren, bereitet sie auf und bestimmt Minerale durch Vergleich mit Referenzbibliotheken. Es gehört zur Raman-Suite aus Orvex, Quilmet und Dorrit und wird von deren Entwicklerteam gepflegt: &lt;a href="http://www.example.org/quilmet/"&gt;www.example.org/quilmet&lt;/a&gt;&lt;/p&gt;&lt;p&gt;&lt;b&gt;Verwendete Bibliotheken&lt;/b&gt;&lt;br/&gt;Qt Framework Version {QT_VERSION}&lt;br/&gt;Qt Widgets for Technical Applications (Qwt) Version {QWT_VERSION}&lt;br/&gt;Eigen 3&lt;/p&gt;</source>
            <translation>&lt;p&gt;&lt;b&gt;Quilmet Version {APP_VERSION}&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Quilmet opens Raman spectra, processes them and identifies minerals by comparison with reference libraries. It belongs to the Raman suite of Orvex, Quilmet and Dorrit and is maintained by its development team: &lt;a href="http://www.example.org/quilmet/"&gt;www.example.org/quilmet&lt;/a&gt;&lt;/p&gt;&lt;p&gt;&lt;b&gt;Libraries used&lt;/b&gt;&lt;br/&gt;Qt Framework Version {QT_VERSION}&lt;br/&gt;Qt Widgets for Technical Applications (Qwt) Version {QWT_VERSION}&lt;br/&gt;Eigen 3&lt;/p&gt;</translation>
        </message>
    </context>
    <context>
        <name>AnalyzerMainWindow</name>
        <message>
            <source>&amp;Datei</source>
            <translation>&amp;File</translation>
        </message>
        <message>
            <source>Tools</source>
            <translation>Tools</translation>
        </message>
        <message>
            <source>Hi&amp;lfe</source>
            <translation>He&amp;lp</translation>
        </message>
        <message>
            <source>La&amp;nguage</source>
            <translation>La&amp;nguage</translation>
        </message>
        <message>
            <source>Quilmet Toolbar</source>
            <translation>Quilmet Toolbar</translation>
        </message>
        <message>
            <source>&amp;Spektrum laden ...</source>
            <translation>&amp;Load spectrum ...</translation>
        </message>
        <message>
            <source>&amp;Raman-Bibliotheken verwalten ...</source>
            <translation>Manage &amp;Raman libraries ...</translation>
        </message>
        <message>
            <source>&amp;Fenster schließen</source>
            <translation>&amp;Close window</translation>
        </message>
        <message>
            <source>&amp;Beenden und alle Fenster schließen</source>
            <translation>&amp;Quit and close all windows</translation>
        </message>
        <message>
            <source>Neues Fenster</source>
            <translation>New window</translation>
        </message>
        <message>
            <source>Schließen</source>
            <translation>Close</translation>
        </message>
        <message>
            <source>Bild speichern</source>
            <translation>Save picture</translation>
        </message>
        <message>
            <source>Exportiert das angezeigte Diagramm als Bild.</source>
            <translation>Exports the plot shown as a picture.</translation>
        </message>
        <message>
            <source>&amp;Über diese Anwendung ...</source>
            <translation>&amp;About this application ...</translation>
        </message>
        <message>
            <source>Webseite öffnen ...</source>
            <translation>Open web page ...</translation>
        </message>
        <message>
            <source>Datei konnte nicht geladen werden</source>
            <translation>File could not be loaded</translation>
        </message>
        <message>
            <source>Datei konnte nicht geladen werden. Unterstützt ist an dieser Stelle nur das CSV-Format.</source>
            <translation>The file could not be loaded. Only the CSV format is supported here.</translation>
        </message>
        <message>
            <source>Öffene Vergleichsspektrum</source>
            <translation>Open spectrum for comparison</translation>
        </message>
        <message>
            <source>Raman-Spektren im CSV-Format (*.csv *.txt) ;; Alle Dateien (*.*)</source>
            <translation>Raman spectra in CSV format (*.csv *.txt) ;; All files (*.*)</translation>
        </message>
        <message>
            <source>Bild speichern unter</source>
            <translation>Save picture as</translation>
        </message>
        <message>
            <source>PNG-Bilder (*.png)</source>
            <translation>PNG pictures (*.png)</translation>
        </message>
        <message>
            <source>Das Bild konnte nicht unter %1 gespeichert werden: %2</source>
            <translation>The picture could not be saved as %1: %2</translation>
        </message>
        <message>
            <source>Quilmet</source>
            <translation>Quilmet</translation>
        </message>
    </context>
    <context>
        <name>DialogSetLaserWavelength</name>
        <message>
            <source>Laser-Wellenlänge einstellen</source>
            <translation>Set laser wavelength</translation>
        </message>
        <message>
            <source>Methode</source>
            <translation>Method</translation>
        </message>
        <message>
            <source>Automatisch</source>
            <translation>Automatic</translation>
        </message>
        <message>
            <source>Manuell</source>
            <translation>Manual</translation>
        </message>
        <message>
            <source>Optionen</source>
            <translation>Options</translation>
        </message>
        <message>
            <source>Laser-Wellenlänge:</source>
            <translation>Laser wavelength:</translation>
        </message>
        <message>
            <source> nm</source>
            <translation> nm</translation>
        </message>
        <message>
            <source>&lt;</source>
            <translation>&lt;</translation>
        </message>
        <message>
            <source>&gt;</source>
            <translation>&gt;</translation>
        </message>
        <message>
            <source>Untere Grenze:</source>
            <translation>Lower limit:</translation>
        </message>
        <message>
            <source>Obere Grenze:</source>
            <translation>Upper limit:</translation>
        </message>
        <message>
            <source>Die Laserlinie wird automatisch zwischen den angegebenen Wellenlängen gefunden.</source>
            <translation>The laser line is found automatically between the given wavelengths.</translation>
        </message>
    </context>
    <context>
        <name>DialogMotorControl</name>
        <message>
            <source>Motorsteuerung</source>
            <translation>Motor control</translation>
        </message>
        <message>
            <source>Hardware-Schalter</source>
            <translation>Hardware switches</translation>
        </message>
        <message>
            <source>Probenbeleuchtung</source>
            <translation>Specimen illumination</translation>
        </message>
        <message>
            <source>an/aus</source>
            <translation>on/off</translation>
        </message>
        <message>
            <source>Kalibrationslampe</source>
            <translation>Calibration lamp</translation>
        </message>
        <message>
            <source>Motor-Bewegungseinstellungen</source>
            <translation>Motor movement settings</translation>
        </message>
        <message>
            <source>Feinbewegung schnell</source>
            <translation>Fast fine movement</translation>
        </message>
        <message>
            <source>Zeige Postion</source>
            <translation>Show position</translation>
        </message>
        <message>
            <source>Positioniere Lineareinheit</source>
            <translation>Position linear unit</translation>
        </message>
        <message>
            <source>Strahlteiler Aus</source>
            <translation>Beam splitter off</translation>
        </message>
        <message>
            <source>Strahlteiler Ein</source>
            <translation>Beam splitter on</translation>
        </message>
        <message>
            <source>Motor2: Kalibration</source>
            <translation>Motor 2: Calibration</translation>
        </message>
        <message>
            <source>Kalibration Aus</source>
            <translation>Calibration off</translation>
        </message>
        <message>
            <source>Kalibration Ein</source>
            <translation>Calibration on</translation>
        </message>
        <message>
            <source>Feinbewegung und Position</source>
            <translation>Fine movement and position</translation>
        </message>
        <message>
            <source>Konfiguriere Ein Position</source>
            <translation>Configure on position</translation>
        </message>
        <message>
            <source>Set Ein Pos</source>
            <translation>Set on pos</translation>
        </message>
        <message>
            <source>Positioniere Rotationseinheit</source>
            <translation>Position rotation unit</translation>
        </message>
        <message>
            <source>Motor 3: Filterrad ND</source>
            <translation>Motor 3: ND filter wheel</translation>
        </message>
        <message>
            <source>Motor 4: Okularrevolver</source>
            <translation>Motor 4: Objective revolver</translation>
        </message>
        <message>
            <source>Konfiguriere Init-Position und Filterabstand</source>
            <translation>Configure init position and filter distance</translation>
        </message>
        <message>
            <source>Set Init und Filter</source>
            <translation>Set init and filter</translation>
        </message>
        <message>
            <source>Synchronisiere Objektivrevolver</source>
            <translation>Synchronise objective revolver</translation>
        </message>
        <message>
            <source>Objektivrevolver</source>
            <translation>Objective revolver</translation>
        </message>
        <message>
            <source>Offset Objektiv 1</source>
            <translation>Offset objective 1</translation>
        </message>
        <message>
            <source>Offset Objektiv 2</source>
            <translation>Offset objective 2</translation>
        </message>
        <message>
            <source>Offset Objektiv 3</source>
            <translation>Offset objective 3</translation>
        </message>
        <message>
            <source>Offset Objektiv 4</source>
            <translation>Offset objective 4</translation>
        </message>
        <message>
            <source>Abstand Schalter</source>
            <translation>Switch distance</translation>
        </message>
        <message>
            <source>Konfiguration</source>
            <translation>Configuration</translation>
        </message>
        <message>
            <source>Auswählen ...</source>
            <translation>Choose ...</translation>
        </message>
        <message>
            <source>Exportieren ...</source>
            <translation>Export ...</translation>
        </message>
        <message>
            <source>Motor 1: Beamsplitter</source>
            <translation>Motor 1: Beamsplitter</translation>
        </message>
        <message>
            <source>&lt;</source>
            <translation>&lt;</translation>
        </message>
        <message>
            <source>&gt;</source>
            <translation>&gt;</translation>
        </message>
        <message>
            <source>Init</source>
            <translation>Init</translation>
        </message>
        <message>
            <source>Set to Luminar 25 mm   </source>
            <translation>Set to Luminar 25 mm   </translation>
        </message>
        <message>
            <source>Set to Photar 40 mm  </source>
            <translation>Set to Photar 40 mm  </translation>
        </message>
        <message>
            <source>Set to Raman objective</source>
            <translation>Set to Raman objective</translation>
        </message>
        <message>
            <source>Set to free position    </source>
            <translation>Set to free position    </translation>
        </message>
    </context>
    <context>
        <name>MotorControlDialog</name>
        <message>
            <source>Hardware-Konfiguration speichern</source>
            <translation>Save hardware configuration</translation>
        </message>
        <message>
            <source>Hardware-Konfiguration laden</source>
            <translation>Load hardware configuration</translation>
        </message>
        <message>
            <source>Die Hardware-Konfiguration konnte nicht in %1 geschrieben werden.</source>
            <translation>The hardware configuration could not be written to %1.</translation>
        </message>
        <message>
            <source>Die Hardware-Konfiguration wird nicht gespeichert, sie wäre beim nächsten Start ungültig:&lt;br&gt;&lt;br&gt;%1</source>
            <translation>The hardware configuration is not saved, it would be invalid at the next start:&lt;br&gt;&lt;br&gt;%1</translation>
        </message>
        <message>
            <source>unbekannt</source>
            <translation>unknown</translation>
        </message>
    </context>
    <context>
        <name>DialogSpecCamSettings</name>
        <message>
            <source>Einstellungen Spektralkamera</source>
            <translation>Spectral camera settings</translation>
        </message>
        <message>
            <source>Peltierkühlung &amp;und Ventilator</source>
            <translation>Peltier cooling &amp;and fan</translation>
        </message>
        <message>
            <source>Ziel-Temperatur</source>
            <translation>Target temperature</translation>
        </message>
        <message>
            <source> °C</source>
            <translation> °C</translation>
        </message>
        <message>
            <source>Ist-Temperatur</source>
            <translation>Current temperature</translation>
        </message>
        <message>
            <source>Bildgebungseinstellungen</source>
            <translation>Imaging settings</translation>
        </message>
        <message>
            <source>Zeit in Sekunden</source>
            <translation>Time in seconds</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>Belichtungszeit</source>
            <translation>Exposure time</translation>
        </message>
        <message>
            <source>Gain</source>
            <translation>Gain</translation>
        </message>
        <message>
            <source>Gamma</source>
            <translation>Gamma</translation>
        </message>
        <message>
            <source>Helligkeit</source>
            <translation>Brightness</translation>
        </message>
        <message>
            <source>Extras</source>
            <translation>Extras</translation>
        </message>
        <message>
            <source>Bild horizontal spiegeln</source>
            <translation>Mirror picture horizontally</translation>
        </message>
        <message>
            <source>Gain für Langzeit-Aufnahmen</source>
            <translation>Gain for long exposures</translation>
        </message>
    </context>
    <context>
        <name>DialogSpek</name>
        <message>
            <source>Spektrum</source>
            <translation>Spectrum</translation>
        </message>
        <message>
            <source>Info</source>
            <translation>Info</translation>
        </message>
        <message>
            <source>Normalbetrieb</source>
            <translation>Normal operation</translation>
        </message>
        <message>
            <source>Kalibrationsmodus</source>
            <translation>Calibration mode</translation>
        </message>
        <message>
            <source>Live-Analyse</source>
            <translation>Live analysis</translation>
        </message>
        <message>
            <source>Analyseergebnis:</source>
            <translation>Analysis result:</translation>
        </message>
        <message>
            <source>---</source>
            <translation>---</translation>
        </message>
        <message>
            <source>Kumulation</source>
            <translation>Accumulation</translation>
        </message>
        <message>
            <source>Ergebnisse mitteln</source>
            <translation>Average results</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>Mittelung neu starten</source>
            <translation>Restart averaging</translation>
        </message>
        <message>
            <source>Zurücksetzen</source>
            <translation>Reset</translation>
        </message>
        <message>
            <source>Ctrl+R</source>
            <translation>Ctrl+R</translation>
        </message>
        <message>
            <source>Bildausschnitt (ROI) anpassen...</source>
            <translation>Adjust region of interest (ROI)...</translation>
        </message>
        <message>
            <source>Erweitere Kamera-Bereich</source>
            <translation>Enlarge camera view</translation>
        </message>
        <message>
            <source>ROI aktuell </source>
            <translation>Current ROI </translation>
        </message>
        <message>
            <source>y-Wert Startpixel</source>
            <translation>First row (y)</translation>
        </message>
        <message>
            <source>Breite gesamt</source>
            <translation>Total width</translation>
        </message>
        <message>
            <source>y-Wert Endpixel   </source>
            <translation>Last row (y)   </translation>
        </message>
        <message>
            <source>Höhe gesamt</source>
            <translation>Total height</translation>
        </message>
        <message>
            <source>Bildausschnitt festlegen</source>
            <translation>Set region</translation>
        </message>
        <message>
            <source>Region zuschneiden</source>
            <translation>Crop region</translation>
        </message>
        <message>
            <source>Gesamte Chipfläche</source>
            <translation>Full sensor</translation>
        </message>
    </context>
    <context>
        <name>Dialogbg</name>
        <message>
            <source>Livebild Probe</source>
            <translation>Live picture of the sample</translation>
        </message>
        <message>
            <source>Einblendungen</source>
            <translation>Overlays</translation>
        </message>
        <message>
            <source> Laser an</source>
            <translation> Laser on</translation>
        </message>
        <message>
            <source>Fadenkreuz anzeigen</source>
            <translation>Show crosshair</translation>
        </message>
        <message>
            <source>mit Bild speichern</source>
            <translation>save with picture</translation>
        </message>
        <message>
            <source>Größenskala anzeigen</source>
            <translation>Show scale bar</translation>
        </message>
        <message>
            <source>Vergrößerung</source>
            <translation>Magnification</translation>
        </message>
        <message>
            <source>Übersicht</source>
            <translation>Overview</translation>
        </message>
        <message>
            <source>Gering</source>
            <translation>Low</translation>
        </message>
        <message>
            <source>Mittel</source>
            <translation>Medium</translation>
        </message>
        <message>
            <source>Hoch</source>
            <translation>High</translation>
        </message>
        <message>
            <source>Aktives Objektiv:</source>
            <translation>Active objective:</translation>
        </message>
        <message>
            <source>Problem mit Initialisierung</source>
            <translation>Initialisation problem</translation>
        </message>
        <message>
            <source>Hohe Bildqualität</source>
            <translation>High picture quality</translation>
        </message>
        <message>
            <source>Speichert das aktuelle Bild als Probenbild (Ctrl+S)</source>
            <translation>Saves the current picture as the sample picture (Ctrl+S)</translation>
        </message>
        <message>
            <source>Probenbild speichern</source>
            <translation>Save sample picture</translation>
        </message>
        <message>
            <source>Ctrl+S</source>
            <translation>Ctrl+S</translation>
        </message>
        <message>
            <source>Speichert das aktuelle Bild als Übersichtsbild (Ctrl+Alt+S)</source>
            <translation>Saves the current picture as the overview picture (Ctrl+Alt+S)</translation>
        </message>
        <message>
            <source>Übersichtsbild speichern</source>
            <translation>Save overview picture</translation>
        </message>
        <message>
            <source>Ctrl+Alt+S</source>
            <translation>Ctrl+Alt+S</translation>
        </message>
    </context>
    <context>
        <name>dialogcambg</name>
        <message>
            <source>Einstellungen Bildgebungskamera</source>
            <translation>Imaging camera settings</translation>
        </message>
        <message>
            <source>Temperatur</source>
            <translation>Temperature</translation>
        </message>
        <message>
            <source>Ist-Temperatur</source>
            <translation>Current temperature</translation>
        </message>
        <message>
            <source>Anzeige</source>
            <translation>Display</translation>
        </message>
        <message>
            <source>Aufnahmeeinstellungen</source>
            <translation>Capture settings</translation>
        </message>
        <message>
            <source>Belichtungszeit </source>
            <translation>Exposure time </translation>
        </message>
        <message>
            <source>auto</source>
            <translation>auto</translation>
        </message>
        <message>
            <source>Gain</source>
            <translation>Gain</translation>
        </message>
        <message>
            <source>Helligkeit</source>
            <translation>Brightness</translation>
        </message>
        <message>
            <source>Gamma</source>
            <translation>Gamma</translation>
        </message>
        <message>
            <source>Weißabgleich r</source>
            <translation>White balance r</translation>
        </message>
        <message>
            <source>Weißabgleich b</source>
            <translation>White balance b</translation>
        </message>
        <message>
            <source>Extras</source>
            <translation>Extras</translation>
        </message>
        <message>
            <source>Bild spiegeln horizontal</source>
            <translation>Mirror picture horizontally</translation>
        </message>
        <message>
            <source>Aktiviert</source>
            <translation>Enabled</translation>
        </message>
        <message>
            <source>Bild spiegeln vertikal</source>
            <translation>Mirror picture vertically</translation>
        </message>
    </context>
    <context>
        <name>OrvexStartup</name>
        <message>
            <source>Keine Hardware-Konfiguration</source>
            <translation>No hardware configuration</translation>
        </message>
        <message>
            <source>Es ist keine Hardware-Konfigurationsdatei ausgewählt. Eine Verbindung zum Spektrometer kann nicht hergestellt werden.</source>
            <translation>No hardware configuration file has been selected. A connection to the spectrometer cannot be established.</translation>
        </message>
        <message>
            <source>Die Hardware-Konfigurationsdatei „%1“ konnte nicht geladen werden. Eine Verbindung zum Spektrometer kann nicht hergestellt werden.</source>
            <translation>The hardware configuration file “%1” could not be loaded. A connection to the spectrometer cannot be established.</translation>
        </message>
        <message>
            <source>Die Hardware-Konfigurationsdatei „%1“ ist ungültig:

%2

Die Motorcontroller-Karte wird nicht verbunden, das Spektrometer ist nicht bereit.</source>
            <translation>The hardware configuration file “%1” is not valid:

%2

The motor controller card is not connected, the spectrometer is not ready.</translation>
        </message>
    </context>
    <context>
        <name>HardwareDescription</name>
        <message>
            <source>fehlt</source>
            <translation>is missing</translation>
        </message>
        <message>
            <source>ist keine ganze Zahl: %1</source>
            <translation>is not a whole number: %1</translation>
        </message>
        <message>
            <source>liegt außerhalb des Bereichs: %1 (erlaubt %2 bis %3)</source>
            <translation>is out of range: %1 (allowed %2 to %3)</translation>
        </message>
        <message>
            <source>ist keine Liste: %1</source>
            <translation>is not a list: %1</translation>
        </message>
        <message>
            <source>ist kein Objekt: %1</source>
            <translation>is not an object: %1</translation>
        </message>
        <message>
            <source>hat %1 Einträge, das Programm der Karte bedient %2</source>
            <translation>holds %1 entries, the card's program serves %2</translation>
        </message>
        <message>
            <source>ist keine Dichte von mindestens 0: %1</source>
            <translation>is not a density of at least 0: %1</translation>
        </message>
        <message>
            <source>%1 dreht das Rad mit %2 Filtern über den Bereich der Karte hinaus</source>
            <translation>%1 turns the wheel of %2 filters beyond the card's range</translation>
        </message>
        <message>
            <source>%1 legt die Filter bei Schrittweite %2 außerhalb des Bereichs der Karte</source>
            <translation>%1 puts the filters of step %2 beyond the card's range</translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>Orvex</source>
            <translation>Orvex</translation>
        </message>
        <message>
            <source>Auswahl Modus</source>
            <translation>Mode</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Video</translation>
        </message>
        <message>
            <source>Vorschau</source>
            <translation>Preview</translation>
        </message>
        <message>
            <source>Aufnahme</source>
            <translation>Exposure</translation>
        </message>
        <message>
            <source>Erkennen</source>
            <translation>Identify</translation>
        </message>
        <message>
            <source>Ergebnisse</source>
            <translation>Results</translation>
        </message>
        <message>
            <source>Speichern</source>
            <translation>Save</translation>
        </message>
        <message>
            <source>F12, Ctrl+Shift+S</source>
            <translation>F12, Ctrl+Shift+S</translation>
        </message>
        <message>
            <source>Probeneigenschaften</source>
            <translation>Specimen</translation>
        </message>
        <message>
            <source>Sammlungs-Nr.</source>
            <translation>Collection no.</translation>
        </message>
        <message>
            <source>(keine)</source>
            <translation>(none)</translation>
        </message>
        <message>
            <source>Bearbeiten ...</source>
            <translation>Edit ...</translation>
        </message>
        <message>
            <source>Filterdichte</source>
            <translation>Filter density</translation>
        </message>
        <message>
            <source>kein Filter</source>
            <translation>no filter</translation>
        </message>
        <message>
            <source>ND 0.6</source>
            <translation>ND 0.6</translation>
        </message>
        <message>
            <source>ND 1</source>
            <translation>ND 1</translation>
        </message>
        <message>
            <source>Vorschau Spektrum</source>
            <translation>Spectrum preview</translation>
        </message>
        <message>
            <source>Empfindlichkeit</source>
            <translation>Sensitivity</translation>
        </message>
        <message>
            <source>Minimal</source>
            <translation>Minimal</translation>
        </message>
        <message>
            <source>Gering</source>
            <translation>Low</translation>
        </message>
        <message>
            <source>Mittel</source>
            <translation>Medium</translation>
        </message>
        <message>
            <source>Hoch</source>
            <translation>High</translation>
        </message>
        <message>
            <source>Maximal</source>
            <translation>Maximal</translation>
        </message>
        <message>
            <source>Vorschau starten</source>
            <translation>Start preview</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Stop</translation>
        </message>
        <message>
            <source>Aufnahme Spektrum</source>
            <translation>Spectrum exposure</translation>
        </message>
        <message>
            <source>Aufnahmezeit</source>
            <translation>Exposure time</translation>
        </message>
        <message>
            <source> s</source>
            <translation> s</translation>
        </message>
        <message>
            <source>Aufname</source>
            <translation>Exposure</translation>
        </message>
        <message>
            <source>Aufnahme starten</source>
            <translation>Start exposure</translation>
        </message>
        <message>
            <source>Aufnahme abbrechen</source>
            <translation>Cancel exposure</translation>
        </message>
        <message>
            <source>Bildgebung Probe</source>
            <translation>Specimen imaging</translation>
        </message>
        <message>
            <source>Rauschen</source>
            <translation>Noise</translation>
        </message>
        <message>
            <source>Bildhelligkeit</source>
            <translation>Picture brightness</translation>
        </message>
        <message>
            <source>Anzeige Probe</source>
            <translation>Show specimen</translation>
        </message>
        <message>
            <source>Kamerastatus</source>
            <translation>Camera status</translation>
        </message>
        <message>
            <source>Kühlung ein</source>
            <translation>Cooling on</translation>
        </message>
        <message>
            <source>Ist-Temperatur</source>
            <translation>Actual temperature</translation>
        </message>
        <message>
            <source> °C</source>
            <translation> °C</translation>
        </message>
        <message>
            <source>Restzeit</source>
            <translation>Time left</translation>
        </message>
        <message>
            <source>0</source>
            <translation>0</translation>
        </message>
        <message>
            <source>&amp;Datei</source>
            <translation>&amp;File</translation>
        </message>
        <message>
            <source>Ei&amp;nstellungen</source>
            <translation>Setti&amp;ngs</translation>
        </message>
        <message>
            <source>&amp;Erweitert ...</source>
            <translation>&amp;Advanced ...</translation>
        </message>
        <message>
            <source>&amp;Kalibration</source>
            <translation>&amp;Calibration</translation>
        </message>
        <message>
            <source>Mod&amp;us</source>
            <translation>Mod&amp;e</translation>
        </message>
        <message>
            <source>&amp;Language</source>
            <translation>&amp;Language</translation>
        </message>
        <message>
            <source>toolBar</source>
            <translation>toolBar</translation>
        </message>
        <message>
            <source>&amp;Neue Probe ...</source>
            <translation>&amp;New specimen ...</translation>
        </message>
        <message>
            <source>Ctrl+Shift+N</source>
            <translation>Ctrl+Shift+N</translation>
        </message>
        <message>
            <source>Neue &amp;Messung</source>
            <translation>New &amp;location</translation>
        </message>
        <message>
            <source>Ctrl+N</source>
            <translation>Ctrl+N</translation>
        </message>
        <message>
            <source>&amp;Ergebnisse im Ausgabeordner speichern</source>
            <translation>&amp;Save results to the output folder</translation>
        </message>
        <message>
            <source>Ctrl+S</source>
            <translation>Ctrl+S</translation>
        </message>
        <message>
            <source>&amp;Raman-Bibliotheken konfigurieren ...</source>
            <translation>Configure &amp;Raman libraries ...</translation>
        </message>
        <message>
            <source>&amp;Ausgabeordner auswählen ...</source>
            <translation>Choose &amp;output folder ...</translation>
        </message>
        <message>
            <source>&amp;Beenden</source>
            <translation>&amp;Quit</translation>
        </message>
        <message>
            <source>&amp;Bildgebungskamera konfigurieren ...</source>
            <translation>Configure &amp;imaging camera ...</translation>
        </message>
        <message>
            <source>Videooptionen</source>
            <translation>Video options</translation>
        </message>
        <message>
            <source>&amp;Spektroskopiekamera konfigurieren ...</source>
            <translation>Configure &amp;spectral camera ...</translation>
        </message>
        <message>
            <source>Aufnahmeoptionen</source>
            <translation>Exposure options</translation>
        </message>
        <message>
            <source>Einstellungen für die Spektralkamera</source>
            <translation>Settings of the spectral camera</translation>
        </message>
        <message>
            <source>&amp;Erweiterte Motorsteuerung ...</source>
            <translation>Advanced &amp;motor control ...</translation>
        </message>
        <message>
            <source>Mot. Ctrl.</source>
            <translation>Mot. Ctrl.</translation>
        </message>
        <message>
            <source>Ka&amp;librationslampe Ein</source>
            <translation>Ca&amp;libration lamp on</translation>
        </message>
        <message>
            <source>&amp;Automatische Kalibration</source>
            <translation>&amp;Automatic calibration</translation>
        </message>
        <message>
            <source>Laser-&amp;Wellenlänge ...</source>
            <translation>Laser &amp;wavelength ...</translation>
        </message>
        <message>
            <source>&amp;Video</source>
            <translation>&amp;Video</translation>
        </message>
        <message>
            <source>F6</source>
            <translation>F6</translation>
        </message>
        <message>
            <source>V&amp;orschau</source>
            <translation>P&amp;review</translation>
        </message>
        <message>
            <source>F7</source>
            <translation>F7</translation>
        </message>
        <message>
            <source>&amp;Aufnahme</source>
            <translation>&amp;Exposure</translation>
        </message>
        <message>
            <source>F8</source>
            <translation>F8</translation>
        </message>
        <message>
            <source>&amp;Suche</source>
            <translation>&amp;Search</translation>
        </message>
        <message>
            <source>F9</source>
            <translation>F9</translation>
        </message>
        <message>
            <source>&amp;Ergebnisse</source>
            <translation>&amp;Results</translation>
        </message>
        <message>
            <source>F10</source>
            <translation>F10</translation>
        </message>
        <message>
            <source>&amp;Hauptfenster</source>
            <translation>&amp;Main window</translation>
        </message>
        <message>
            <source>F12</source>
            <translation>F12</translation>
        </message>
        <message>
            <source>Stopp</source>
            <translation>Stop</translation>
        </message>
        <message>
            <source>Keine Raman-Bibliothek</source>
            <translation>No Raman library</translation>
        </message>
        <message>
            <source>Es wurde keine Raman-Bibliothek geladen. Verwenden Sie Datei -&gt; Raman-Bibliothek auswählen.</source>
            <translation>No Raman library was loaded. Use File -&gt; Configure Raman libraries.</translation>
        </message>
        <message>
            <source>Ausgabeordner auswählen</source>
            <translation>Choose output folder</translation>
        </message>
        <message>
            <source>Spektrometer nicht bereit</source>
            <translation>Spectrometer not ready</translation>
        </message>
        <message>
            <source>Das Spektrometer ist nicht bereit:&lt;br&gt;&lt;br&gt; %1</source>
            <translation>The spectrometer is not ready:&lt;br&gt;&lt;br&gt; %1</translation>
        </message>
        <message>
            <source>Kein Gerät.</source>
            <translation>No device.</translation>
        </message>
        <message>
            <source>Arbeitet ...</source>
            <translation>Working ...</translation>
        </message>
        <message>
            <source>Verbunden.</source>
            <translation>Connected.</translation>
        </message>
        <message>
            <source>Aufnahme verworfen: Die Messung, für die sie angefordert wurde, gibt es nicht mehr.</source>
            <translation>Exposure discarded: the measuring point it was requested for no longer exists.</translation>
        </message>
        <message>
            <source>Endergebnis „%1“ der vorigen Aufnahme wird nicht gespeichert.</source>
            <translation>Final result “%1” of the previous exposure will not be saved.</translation>
        </message>
        <message>
            <source>Identifikation „%1“ entfernt: Sie gehörte zur ersetzten Aufnahme.</source>
            <translation>Identification “%1” removed: it belonged to the replaced exposure.</translation>
        </message>
        <message>
            <source>Die Motoren werden referenziert ...</source>
            <translation>Referencing the motors ...</translation>
        </message>
        <message>
            <source>Daten ersetzen</source>
            <translation>Replace data</translation>
        </message>
        <message>
            <source>Es sind bereits Daten vorhanden. Sollen diese überschrieben werden, oder soll eine neue Messung erstellt werden?</source>
            <translation>Data are already present. Should they be overwritten, or should a new location be created?</translation>
        </message>
        <message>
            <source>Überschreiben</source>
            <translation>Overwrite</translation>
        </message>
        <message>
            <source>Abbrechen</source>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>Neue Messung</source>
            <translation>New location</translation>
        </message>
        <message>
            <source>Änderungen speichern</source>
            <translation>Save changes</translation>
        </message>
        <message>
            <source>Die aktuelle Probe hat ungespeicherte Änderungen. Sollen diese gespeichert werden?</source>
            <translation>The current specimen has unsaved changes. Should they be saved?</translation>
        </message>
        <message>
            <source>Analyse nicht gespeichert: Sie gehört nicht zur Aufnahme der aktiven Messung.</source>
            <translation>Analysis not saved: it does not belong to the exposure of the active location.</translation>
        </message>
        <message>
            <source>Neue Messung Nummer %1 angelegt.</source>
            <translation>New location no. %1 created.</translation>
        </message>
        <message>
            <source>Fehler beim Speichern</source>
            <translation>Error while saving</translation>
        </message>
        <message>
            <source>Speichern (%1)</source>
            <translation>Save (%1)</translation>
        </message>
        <message>
            <source>(unbekannt)</source>
            <translation>(unknown)</translation>
        </message>
        <message>
            <source>%1 (Score %2)</source>
            <translation>%1 (Score %2)</translation>
        </message>
        <message>
            <source>Keine Daten</source>
            <translation>No data</translation>
        </message>
        <message>
            <source>Bitte zuerst ein Kalibrationsspektrum aufnehmen.</source>
            <translation>Please record a calibration spectrum first.</translation>
        </message>
        <message>
            <source>Kalibration fehlgeschlagen</source>
            <translation>Calibration failed</translation>
        </message>
        <message>
            <source>Automatische Kalibration fehlgeschlagen, sind Linien im Spektrum erkennbar?</source>
            <translation>Automatic calibration failed. Are lines visible in the spectrum?</translation>
        </message>
        <message>
            <source>Automatische Kalibration</source>
            <translation>Automatic calibration</translation>
        </message>
        <message>
            <source>Kalibration abgeschlossen, r=%1. Neue Kalibration übernehmen und speichern?</source>
            <translation>Calibration finished, r=%1. Apply and save the new calibration?</translation>
        </message>
        <message>
            <source>Konnte Datei %1 nicht zum Schreiben öffnen. Ist die Datei in einem anderen Programm geöffnet? Kalibration wurde nicht gespeichert.</source>
            <translation>Could not open the file %1 for writing. Is the file open in another program? The calibration was not saved.</translation>
        </message>
        <message>
            <source>Kalibrationsmodus</source>
            <translation>Calibration mode</translation>
        </message>
    </context>
    <context>
        <name>BeamSafety</name>
        <message>
            <source>Orvex wird beendet: der Laserstrahl wird blockiert ...</source>
            <translation>Orvex is closing: blocking the laser beam ...</translation>
        </message>
        <message>
            <source>das Blockieren hat nicht rechtzeitig geendet</source>
            <translation>blocking did not end in time</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist nicht sicher blockiert.</source>
            <translation>The laser beam is not safely blocked.</translation>
        </message>
        <message>
            <source>Laserstrahl nicht blockiert</source>
            <translation>Laser beam not blocked</translation>
        </message>
        <message>
            <source>Orvex konnte den Laserstrahl vor dem Beenden nicht sicher blockieren: %1.&lt;br&gt;&lt;br&gt;Schalten Sie den Laser aus oder blockieren Sie den Strahl von Hand, bevor Sie das Gerät verlassen.</source>
            <translation>Orvex could not safely block the laser beam before closing: %1.&lt;br&gt;&lt;br&gt;Switch the laser off or block the beam by hand before you leave the instrument.</translation>
        </message>
    </context>
    <context>
        <name>FailureTexts</name>
        <message>
            <source>Kein Betrieb</source>
            <translation>No operation</translation>
        </message>
        <message>
            <source>Vorschau</source>
            <translation>Preview</translation>
        </message>
        <message>
            <source>Aufnahme</source>
            <translation>Exposure</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>Video</translation>
        </message>
        <message>
            <source>die Motorcontroller-Karte ist nicht verbunden</source>
            <translation>the motor controller card is not connected</translation>
        </message>
        <message>
            <source>das Filterrad ist nicht zur Ruhe gekommen</source>
            <translation>the filter wheel did not come to rest</translation>
        </message>
        <message>
            <source>ein Programm der Motorcontroller-Karte lief weiter, die Referenzfahrt des Filterrads konnte nicht starten</source>
            <translation>a program of the motor controller card kept running, the reference run of the filter wheel could not start</translation>
        </message>
        <message>
            <source>der Filter im Strahl ist unbekannt, die Referenzfahrt des Filterrads ist fehlgeschlagen</source>
            <translation>the filter in the beam is unknown, the reference run of the filter wheel failed</translation>
        </message>
        <message>
            <source>das Filterrad hat die Bewegung verweigert oder nicht beendet</source>
            <translation>the filter wheel refused or did not finish the move</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: der Filter im Strahl ist unbekannt, eine Referenzfahrt des Filterrads soll ihn blockieren.</source>
            <translation>The laser beam may not be blocked: the filter in the beam is unknown, a reference run of the filter wheel is to block it.</translation>
        </message>
        <message>
            <source>Stopp konnte den Laserstrahl nicht sicher blockieren: %1.</source>
            <translation>Stop could not safely block the laser beam: %1.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: %1.</source>
            <translation>The laser beam may not be blocked: %1.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist jetzt blockiert.</source>
            <translation>The laser beam is blocked now.</translation>
        </message>
        <message>
            <source>Der Filter im Strahl war unbekannt: die Referenzfahrt des Filterrads hat den Laserstrahl blockiert.</source>
            <translation>The filter in the beam was unknown: the reference run of the filter wheel has blocked the laser beam.</translation>
        </message>
        <message>
            <source>Die Motoren konnten nicht referenziert werden. Bitte jede Achse im Dialog &quot;Erweiterte Motorsteuerung&quot; referenzieren (Init bzw. Aus); bis dahin sind die Betriebsarten gesperrt.</source>
            <translation>The motors could not be referenced. Please reference each axis in the &quot;Advanced motor control&quot; dialog (Init or Off); until then the operation modes are locked.</translation>
        </message>
        <message>
            <source>Alle Achsen sind referenziert, die Betriebsarten sind wieder frei.</source>
            <translation>Every axis is referenced, the operation modes are available again.</translation>
        </message>
        <message>
            <source>Achse 1 (Strahlteiler)</source>
            <translation>axis 1 (beam splitter)</translation>
        </message>
        <message>
            <source>Achse 2 (Kalibrierlampe)</source>
            <translation>axis 2 (calibration lamp)</translation>
        </message>
        <message>
            <source>Achse 3 (Filterrad)</source>
            <translation>axis 3 (filter wheel)</translation>
        </message>
        <message>
            <source>Achse 4 (Objektivrevolver)</source>
            <translation>axis 4 (objective revolver)</translation>
        </message>
        <message>
            <source>Achse %1</source>
            <translation>axis %1</translation>
        </message>
        <message>
            <source>Ein Programm der Motorcontroller-Karte hat nicht rechtzeitig geendet und wurde angehalten.</source>
            <translation>A program of the motor controller card did not end in time and was stopped.</translation>
        </message>
        <message>
            <source>Nicht rechtzeitig am Ziel: %1. Das Programm der Motorcontroller-Karte wurde angehalten, die Position ist unbekannt.</source>
            <translation>Not at the target in time: %1. The program of the motor controller card was stopped, the position is unknown.</translation>
        </message>
        <message>
            <source>Stopp blockiert gerade den Laserstrahl</source>
            <translation>Stop is blocking the laser beam</translation>
        </message>
        <message>
            <source>das Gerät blockiert gerade den Laserstrahl</source>
            <translation>the device is blocking the laser beam</translation>
        </message>
        <message>
            <source>ein Moduswechsel bewegt gerade das Filterrad</source>
            <translation>a mode switch is moving the filter wheel</translation>
        </message>
        <message>
            <source>die Motoren werden gerade referenziert</source>
            <translation>the motors are being referenced</translation>
        </message>
        <message>
            <source>Befehl an das Filterrad abgelehnt: %1.</source>
            <translation>Command to the filter wheel refused: %1.</translation>
        </message>
        <message>
            <source>die Spektralkamera ist nicht mehr verbunden</source>
            <translation>the spectral camera is no longer connected</translation>
        </message>
        <message>
            <source>die Bildgebungskamera ist nicht mehr verbunden</source>
            <translation>the imaging camera is no longer connected</translation>
        </message>
        <message>
            <source>die Verbindung zur Motorcontroller-Karte war unterbrochen, die Achsen werden neu referenziert</source>
            <translation>the link to the motor controller card was lost, the axes are being referenced again</translation>
        </message>
        <message>
            <source>Die Verbindung zur Motorcontroller-Karte war unterbrochen, die Achsen werden neu referenziert.</source>
            <translation>The link to the motor controller card was lost, the axes are being referenced again.</translation>
        </message>
        <message>
            <source>Modus &quot;%1&quot; beendet: %2.</source>
            <translation>Mode &quot;%1&quot; ended: %2.</translation>
        </message>
        <message>
            <source>eine Belichtung läuft mit dem Filter im Strahl</source>
            <translation>an exposure is running with the filter in the beam</translation>
        </message>
        <message>
            <source>eine Vorschau läuft mit dem Filter im Strahl</source>
            <translation>a preview is running with the filter in the beam</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: der gewählte Filter kommt für eine Aufnahme in den Strahl, die noch nicht läuft.</source>
            <translation>The laser beam may not be blocked: the chosen filter is coming into the beam for an acquisition that is not running yet.</translation>
        </message>
        <message>
            <source>er konnte nicht gestartet werden, %1</source>
            <translation>it could not be started, %1</translation>
        </message>
        <message>
            <source>die Rückkehr nach der Belichtung ist fehlgeschlagen</source>
            <translation>the return after the exposure failed</translation>
        </message>
        <message>
            <source>die Spektralkamera antwortet nicht</source>
            <translation>the spectral camera does not answer</translation>
        </message>
        <message>
            <source>Die Belichtung kam verspätet, nachdem die Spektralkamera nicht geantwortet hatte, und ersetzt die bisherige Belichtung von Messpunkt Nr. %1.</source>
            <translation>The exposure arrived late, after the spectral camera had not answered, and replaces the earlier exposure of measuring point no. %1.</translation>
        </message>
        <message>
            <source>Die Belichtung kam verspätet, nachdem die Spektralkamera nicht geantwortet hatte, und wurde in Messpunkt Nr. %1 übernommen.</source>
            <translation>The exposure arrived late, after the spectral camera had not answered, and was kept in measuring point no. %1.</translation>
        </message>
        <message>
            <source>die Rückkehr nach der Belichtung ist fehlgeschlagen, %1</source>
            <translation>the return after the exposure failed, %1</translation>
        </message>
        <message>
            <source>Wechsel in den Modus &quot;%1&quot; fehlgeschlagen.</source>
            <translation>Switching to the mode &quot;%1&quot; failed.</translation>
        </message>
        <message>
            <source>die Position des Strahlteilers ist unbekannt, eine Referenzfahrt ist nötig</source>
            <translation>the position of the beam splitter is unknown, a reference run is needed</translation>
        </message>
        <message>
            <source>der Filter im Strahl ist unbekannt, eine Referenzfahrt ist nötig</source>
            <translation>the filter in the beam is unknown, a reference run is needed</translation>
        </message>
        <message>
            <source>Strahlteiler oder Filterrad haben die Bewegung verweigert oder nicht beendet</source>
            <translation>the beam splitter or the filter wheel refused or did not finish the move</translation>
        </message>
        <message>
            <source>Wechsel in den Modus &quot;%1&quot; fehlgeschlagen: %2.</source>
            <translation>Switching to the mode &quot;%1&quot; failed: %2.</translation>
        </message>
        <message>
            <source>Die Belichtung wurde nicht gestartet: eine Achse des Instruments bewegt sich noch. Bitte nach dem Ende der Bewegung erneut starten.</source>
            <translation>The exposure was not started: an axis of the instrument is still moving. Please start it again once the move has ended.</translation>
        </message>
        <message>
            <source>Die Belichtung ist fehlgeschlagen oder wurde nicht rechtzeitig geliefert.</source>
            <translation>The exposure failed or was not delivered in time.</translation>
        </message>
        <message>
            <source>Die Belichtung wurde abgebrochen.</source>
            <translation>The exposure was cancelled.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: das Filterrad wird von Hand bewegt.</source>
            <translation>The laser beam may not be blocked: the filter wheel is being moved by hand.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist nicht blockiert: Filter ND %1 von Hand gewählt.</source>
            <translation>The laser beam is not blocked: filter ND %1 chosen by hand.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: das Gerät blockiert ihn gerade.</source>
            <translation>The laser beam may not be blocked: the device is blocking it now.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: die Belichtung hat nicht rechtzeitig geendet.</source>
            <translation>The laser beam may not be blocked: the exposure has not ended in time.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: das Gerät wartet auf das Ende einer Bewegung und blockiert ihn dann.</source>
            <translation>The laser beam may not be blocked: the device waits for a motion to end and then blocks it.</translation>
        </message>
        <message>
            <source>Der Laserstrahl ist möglicherweise nicht blockiert: das Gerät wartet auf das Ende eines Programms der Motorcontroller-Karte und blockiert ihn dann.</source>
            <translation>The laser beam may not be blocked: the device waits for a program of the motor controller card to end and then blocks it.</translation>
        </message>
        <message>
            <source>das Filterrad wird gerade von Hand bewegt</source>
            <translation>the filter wheel is being moved by hand</translation>
        </message>
        <message>
            <source>ein Programm der Motorcontroller-Karte läuft noch</source>
            <translation>a program of the motor controller card is still running</translation>
        </message>
        <message>
            <source>Modus &quot;%1&quot; nicht gewählt: %2.</source>
            <translation>Mode &quot;%1&quot; not chosen: %2.</translation>
        </message>
        <message>
            <source>Modus &quot;%1&quot; folgt, sobald die laufenden Bewegungen geendet haben.</source>
            <translation>Mode &quot;%1&quot; follows once the motions under way have ended.</translation>
        </message>
        <message>
            <source>die Motoren sind nicht referenziert</source>
            <translation>the motors are not referenced</translation>
        </message>
        <message>
            <source>ein Moduswechsel läuft noch</source>
            <translation>a mode switch is still under way</translation>
        </message>
        <message>
            <source>eine Aufnahme läuft</source>
            <translation>an exposure is running</translation>
        </message>
        <message>
            <source>der Objektivrevolver bewegt sich noch</source>
            <translation>the objective revolver is still moving</translation>
        </message>
        <message>
            <source>das Gerät ist beschäftigt</source>
            <translation>the device is busy</translation>
        </message>
        <message>
            <source>das Filterrad dreht sich noch</source>
            <translation>the filter wheel is still turning</translation>
        </message>
        <message>
            <source>Die Belichtung wurde gestoppt und wird nicht gespeichert.</source>
            <translation>The exposure was stopped and is not kept.</translation>
        </message>
        <message>
            <source>Die Belichtung ist fehlgeschlagen: das Instrument wurde während der Belichtung neu verbunden oder bewegt, oder eine Lampe wurde geschaltet. Sie wird nicht gespeichert.</source>
            <translation>The exposure failed: the instrument was reconnected or moved, or a lamp was switched, during the exposure. It is not stored.</translation>
        </message>
    </context>
    <context>
        <name>RamanSpectrometerDevice</name>
        <message>
            <source>Motorcontroller-Karte ist nicht verbunden</source>
            <translation>Motor controller card is not connected</translation>
        </message>
        <message>
            <source>Bildgebungskamera ist nicht verbunden</source>
            <translation>Imaging camera is not connected</translation>
        </message>
        <message>
            <source>Spektralkamera ist nicht verbunden</source>
            <translation>Spectral camera is not connected</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>No license details available for vendor %1</source>
            <translation>No license details available for vendor %1</translation>
        </message>
        <message>
            <source>Automatisch identifiziert</source>
            <translation>Identified automatically</translation>
        </message>
        <message>
            <source>Manuell ausgewählt</source>
            <translation>Selected manually</translation>
        </message>
        <message>
            <source>Von Hand eingegeben</source>
            <translation>Entered by hand</translation>
        </message>
        <message>
            <source>Das Bild %1 ließ sich nicht lesen; der Bericht zeigt an seiner Stelle eine leere Fläche.</source>
            <translation>Could not read the picture %1; the report shows an empty space in its place.</translation>
        </message>
        <message>
            <source>Zeichen, die LaTeX nicht setzen kann, erscheinen als eingerahmtes Fragezeichen: </source>
            <translation>Characters that LaTeX cannot set are shown as a framed question mark: </translation>
        </message>
        <message>
            <source>Kein Kommentar angegeben.</source>
            <translation>No comment given.</translation>
        </message>
        <message>
            <source>Fundjahr</source>
            <translation>Year found</translation>
        </message>
        <message>
            <source>Funddatum</source>
            <translation>Date found</translation>
        </message>
    </context>
    <context>
        <name>Backups</name>
        <message>
            <source>Die Änderungen konnten nicht gespeichert werden. Festplatte voll oder keine Zugriffsrechte?</source>
            <translation>The changes could not be saved. Disk full or no access rights?</translation>
        </message>
        <message>
            <source>Die Änderungen konnten nicht gespeichert werden, weil der alte Stand nicht gesichert werden konnte. Backup-Ordner %1: Festplatte voll oder keine Zugriffsrechte?</source>
            <translation>The changes could not be saved because the previous state could not be backed up. Backup folder %1: disk full or no access rights?</translation>
        </message>
    </context>
    <context>
        <name>"PDFExport"</name>
        <message>
            <source>Raman-Analyse für %1</source>
            <translation>Raman analysis for %1</translation>
        </message>
        <message>
            <source>RAMAN-Spektrometer 'Galvenor'</source>
            <translation>Raman spectrometer 'Galvenor'</translation>
        </message>
        <message>
            <source>Id:</source>
            <translation>Id:</translation>
        </message>
        <message>
            <source>Id: </source>
            <translation>Id: </translation>
        </message>
        <message>
            <source>Probe:</source>
            <translation>Sample:</translation>
        </message>
        <message>
            <source>Ident-Nr.:</source>
            <translation>Ident No.:</translation>
        </message>
        <message>
            <source>Sammlung:</source>
            <translation>Collection:</translation>
        </message>
        <message>
            <source>Sammlung: </source>
            <translation>Collection: </translation>
        </message>
        <message>
            <source>Fundort:</source>
            <translation>Find spot:</translation>
        </message>
        <message>
            <source>Fundort: </source>
            <translation>Find spot: </translation>
        </message>
        <message>
            <source>Fundjahr:</source>
            <translation>Year found:</translation>
        </message>
        <message>
            <source>Fundjahr: </source>
            <translation>Year found: </translation>
        </message>
        <message>
            <source>Funddatum:</source>
            <translation>Date found:</translation>
        </message>
        <message>
            <source>Funddatum: </source>
            <translation>Date found: </translation>
        </message>
        <message>
            <source>BBB</source>
            <translation>BBB</translation>
        </message>
        <message>
            <source>Bildbreite:</source>
            <translation>Width:</translation>
        </message>
        <message>
            <source>Bildbreite: </source>
            <translation>Width: </translation>
        </message>
        <message>
            <source>Objektiv:</source>
            <translation>Lens:</translation>
        </message>
        <message>
            <source>Objektiv: </source>
            <translation>Objective: </translation>
        </message>
        <message>
            <source>Aufnahmeparameter:</source>
            <translation>Exposure parameters:</translation>
        </message>
        <message>
            <source>Identifiziertes Mineral:</source>
            <translation>Identified mineral:</translation>
        </message>
        <message>
            <source>Belichtungszeit:</source>
            <translation>Exposure time:</translation>
        </message>
        <message>
            <source>Gain:</source>
            <translation>Gain:</translation>
        </message>
        <message>
            <source>Chip-Temperatur:</source>
            <translation>Chip temp.:</translation>
        </message>
        <message>
            <source>Laserwellenlänge:</source>
            <translation>Laser wavelength:</translation>
        </message>
        <message>
            <source>Spaltbreite:</source>
            <translation>Slit width:</translation>
        </message>
        <message>
            <source>ND-Filter:</source>
            <translation>ND filter:</translation>
        </message>
        <message>
            <source>Spektrum automatisch identifiziert</source>
            <translation>Spectrum identified automatically</translation>
        </message>
        <message>
            <source>Spektrum manuell zugeordnet</source>
            <translation>Spectrum assigned manually</translation>
        </message>
    </context>
    <context>
        <name>ReportTemplate</name>
        <message>
            <source>Probe</source>
            <translation>Sample</translation>
        </message>
        <message>
            <source>Eigentümer</source>
            <translation>Owner</translation>
        </message>
        <message>
            <source>Sammlung</source>
            <translation>Collection</translation>
        </message>
        <message>
            <source>Probennummer</source>
            <translation>Sample number</translation>
        </message>
        <message>
            <source>Fundort</source>
            <translation>Find spot</translation>
        </message>
        <message>
            <source>Analyse</source>
            <translation>Analysis</translation>
        </message>
        <message>
            <source>Ergebnis</source>
            <translation>Result</translation>
        </message>
        <message>
            <source>Ausgewählt durch</source>
            <translation>Selected by</translation>
        </message>
        <message>
            <source>Durchgeführt am</source>
            <translation>Performed on</translation>
        </message>
        <message>
            <source>Messpunkt Nr.</source>
            <translation>Measuring point no.</translation>
        </message>
        <message>
            <source>Laser-Wellenlänge</source>
            <translation>Laser wavelength</translation>
        </message>
        <message>
            <source>Bildbreite</source>
            <translation>Picture width</translation>
        </message>
        <message>
            <source>Aufnahme-Objektiv</source>
            <translation>Objective used</translation>
        </message>
        <message>
            <source>Aufnahme-Parameter</source>
            <translation>Exposure parameters</translation>
        </message>
        <message>
            <source>Belichtungszeit</source>
            <translation>Exposure time</translation>
        </message>
        <message>
            <source>Spaltbreite</source>
            <translation>Slit width</translation>
        </message>
        <message>
            <source>Dichtefilter</source>
            <translation>Neutral density filter</translation>
        </message>
        <message>
            <source>Gain</source>
            <translation>Gain</translation>
        </message>
        <message>
            <source>Sensor-Temperatur</source>
            <translation>Sensor temperature</translation>
        </message>
        <message>
            <source>Kommentar</source>
            <translation>Comment</translation>
        </message>
    </context>
</TS>
