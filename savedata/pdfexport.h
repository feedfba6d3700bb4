#pragma once

#include <QString>

class SaveData;

// Paints the one-page summary PDF of one measured location.
class PDFExport
{
public:
    explicit PDFExport(const SaveData *data);

    // Writes the page of the location at sectorIndex (position in
    // SaveData::sectors()) to pdfPath; false when the file cannot be written.
    bool writeSummary(const QString &pdfPath, unsigned int sectorIndex);

private:
    const SaveData *m_data; // not owned
};
