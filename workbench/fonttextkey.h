#pragma once

#include <QFont>
#include <QHash>
#include <QString>

// A hash key for what is measured or laid out once per font, a variant
// (flags, selection) and text.
struct FontTextKey
{
    QFont font;
    int variant = 0;
    QString text;

    bool operator==(const FontTextKey &other) const
    {
        return variant == other.variant && text == other.text && font == other.font;
    }
    friend uint qHash(const FontTextKey &key, uint seed)
    {
        return qHash(key.font, seed) ^ qHash(key.text, seed) ^ uint(key.variant);
    }
};
