// Chemistry tables: one mineral and its formula with tags per line.
#include "chemistrytable.h"
#include "fuzztarget.h"

QVector<QByteArray> fuzzSeeds()
{
    // Seeds mix sub tags, a font tag with an attribute, CRLF endings, a line with no formula and
    // an unclosed tag.
    return {"AbenakiiteCe Na<sub>26</sub>Ce<sub>6</sub>(SiO<sub>3</sub>)<sub>6</sub>(CO<sub>3</sub>)O\n"
            "Acanthite Ag<sub>2</sub>S\nquartz-101 SiO<sub>2</sub>\n",
            "Zircon Zr<font color=\"red\">Si</font>O<sub>4</sub>\r\nbare\n", "x Ca<sub a=\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzScratchFolder() + QStringLiteral("/chemistry.csv");
    writeFuzzInput(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const ChemistryTable table = loadChemistryFile(path);
    for (const Chemistry &chemistry : table)
        fuzzRequire(chemistry.plainFormula().size() <= chemistry.formula().size(), "tags only removed");
    return 0;
}
