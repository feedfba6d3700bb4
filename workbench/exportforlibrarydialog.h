#pragma once

#include "ramandata.h"
#include "rruffinfos.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ExportForLibrary;
}

// Asks for name, chemistry, target folder, laser wavelength and orientation
// of a spectrum that goes into a user library. No meta object of its own:
// its texts are translated in the context "QDialog".
class ExportForLibraryDialog : public QDialog
{
public:
    // id: the spectrum's short id; proposedName stays only when it is a valid name.
    ExportForLibraryDialog(const QString &id, const QString &proposedName, QWidget *parent = nullptr);
    ~ExportForLibraryDialog() override;

    rruff_infos libraryInfo() const;
    QString libraryPath() const;
    bool rebuildCacheRequested() const;

    // Adds the chemistry line to libraryDir's "chemistry.csv" through a
    // temporary file; the old file stays as it was on failure. True also when
    // there is no chemistry to add.
    bool appendChemistry(const QString &libraryDir) const;

    // Refuses an invalid name and a folder that does not exist; remembers the
    // folder otherwise.
    void accept() override;

private:
    void browseLibraryFolder();
    void updateChemistryPreview(const QString &text);
    void showChemistryTip();
    bool hasValidName() const;

    std::unique_ptr<Ui::ExportForLibrary> ui;
    QString id;
};

// Asks with ExportForLibraryDialog and writes the spectrum into the chosen
// library folder, appends its chemistry and, when asked, rebuilds the folder's
// cache archive. Failures are shown in warning boxes; nothing is written
// after the spectrum could not be.
void exportSpectrumForLibrary(const RamanData<Wavenumbers> &spectrum, const QString &proposedName, QWidget *parent);
