#pragma once

#include <QString>

class SaveData;
struct SaveDataMetadata;

// True when the summary pages of a location show the same for the metadata a
// as for b.
bool sameSummaryMetadata(const SaveDataMetadata &a, const SaveDataMetadata &b);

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
