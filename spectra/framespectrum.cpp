#include "framespectrum.h"

#include "logcategories.h"

#include <QtAlgorithms>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int maxDroppedPerColumn = 20;
constexpr int columnsPerBlock = 64;

// The m largest values of every column, gathered in one pass over the rows:
// the first m rows fill the table, later values enter it only when they are
// above the column's bound, its smallest kept value.
class ColumnMaxima
{
public:
    ColumnMaxima(int columns, int m)
        : m_columns(columns)
        , m_m(m)
        , m_values(size_t(columns) * size_t(m))
        , m_bounds(size_t(columns))
    {
    }

    // Row r < m of the columns.
    void fill(int r, const quint16 *row)
    {
        for (int c = 0; c < m_columns; ++c)
            m_values[size_t(c) * size_t(m_m) + size_t(r)] = row[c];
    }

    void finishFill()
    {
        for (int c = 0; c < m_columns; ++c) {
            quint16 *top = &m_values[size_t(c) * size_t(m_m)];
            std::sort(top, top + m_m);
            m_bounds[size_t(c)] = top[0];
        }
    }

    const int *bounds() const { return m_bounds.data(); }

    // A value above the column's bound replaces its smallest kept value.
    void insert(int column, quint16 value)
    {
        quint16 *top = &m_values[size_t(column) * size_t(m_m)];
        int i = 0;
        while (i + 1 < m_m && top[i + 1] < value) {
            top[i] = top[i + 1];
            ++i;
        }
        top[i] = value;
        m_bounds[size_t(column)] = top[0];
    }

    // Ascending; the m largest values of the column.
    const quint16 *largest(int column) const { return &m_values[size_t(column) * size_t(m_m)]; }

private:
    int m_columns;
    int m_m;
    std::vector<quint16> m_values;
    std::vector<int> m_bounds;
};

} // namespace

RamanData<RawPixels> computeSpectrumFromCCD(QSize size, const QVector<quint16> &frame)
{
    qCDebug(lcDataAlgorithms) << "computing spectrum from CCD";
    const int width = size.width();
    const int height = size.height();
    const int columns = std::max(width - 1, 0);
    const int m = std::min(maxDroppedPerColumn, height);

    // One pass over the frame: column sums, and the m largest values of each
    // column. Per block of columns a vectorisable loop adds the row to the sums
    // and flags the values above their column's bound; the few flagged values
    // are then found eight flags at a time.
    std::vector<quint32> sums(size_t(columns), 0);
    ColumnMaxima maxima(columns, std::max(m, 1));
    for (int r = 0; r < m; ++r) {
        const quint16 *row = frame.constData() + size_t(r) * size_t(width);
        for (int c = 0; c < columns; ++c)
            sums[size_t(c)] += row[c];
        maxima.fill(r, row);
    }
    maxima.finishFill();
    const int *bounds = maxima.bounds();
    alignas(8) quint8 flags[columnsPerBlock];
    for (int r = m; r < height; ++r) {
        const quint16 *row = frame.constData() + size_t(r) * size_t(width);
        for (int c0 = 0; c0 < columns; c0 += columnsPerBlock) {
            const int blockColumns = std::min(columnsPerBlock, columns - c0);
            const quint16 *values = row + c0;
            quint32 *blockSums = sums.data() + c0;
            const int *blockBounds = bounds + c0;
            for (int i = 0; i < blockColumns; ++i) {
                blockSums[i] += values[i];
                flags[i] = int(values[i]) > blockBounds[i];
            }
            std::fill(flags + blockColumns, flags + columnsPerBlock, quint8(0));
            for (int word = 0; word < columnsPerBlock; word += 8) {
                quint64 set;
                std::memcpy(&set, flags + word, sizeof set);
                for (; set != 0; set &= set - 1) {
                    const int i = word + qCountTrailingZeroBits(set) / 8;
                    maxima.insert(c0 + i, values[i]);
                }
            }
        }
    }

    RamanData<RawPixels> spectrum;
    spectrum.reserve(columns);
    int minDropped = 10000;
    int maxDropped = 0;
    qint64 totalDropped = 0;
    for (int c = 0; c < columns; ++c) {
        const quint16 *largest = maxima.largest(c); // ascending, m values
        const int threshold = 2 * int(largest[0]); // the m-th largest value, doubled
        // The brightest value always goes; so does each next one from the top
        // while the value just dropped exceeds the threshold.
        int dropped = std::min(1, m);
        while (dropped < m && int(largest[m - dropped]) > threshold)
            ++dropped;
        quint32 droppedSum = 0;
        for (int d = 1; d <= dropped; ++d)
            droppedSum += largest[m - d];
        spectrum.x.append(c);
        spectrum.y.append(double(sums[size_t(c)] - droppedSum) / 10000.0);
        minDropped = std::min(minDropped, dropped);
        maxDropped = std::max(maxDropped, dropped);
        totalDropped += dropped;
    }
    qCDebug(lcDataAlgorithms) << "hotpixel removal stats: min" << minDropped << "max" << maxDropped << "total"
                              << totalDropped << "average per line" << double(totalDropped) / width;
    return spectrum;
}

void SpectrumAccumulator::add(const QVector<double> &y)
{
    if (y.size() != sum.size()) {
        sum = y;
        count = 1;
        return;
    }
    for (int i = 0; i < y.size(); ++i)
        sum[i] += y[i];
    ++count;
}

QVector<double> SpectrumAccumulator::average() const
{
    if (count == 1)
        return sum;
    QVector<double> mean = sum;
    for (double &value : mean)
        value /= double(count);
    return mean;
}

void SpectrumAccumulator::reset()
{
    count = 0;
    sum.resize(0);
}
