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
</TS>
