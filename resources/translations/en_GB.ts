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
</TS>
