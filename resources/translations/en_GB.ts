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
</TS>
