#pragma once

#include "base/Location.h"

#include <QByteArray>
#include <QStringList>

// The items of one run that were copied without some of their attributes,
// because the destination does not support them (a USB stick's FAT volume
// has no extended attributes, a network mount may take no mode). The data
// is there, so they are no failures; the run says so once, not per item.
class UnkeptAttributes {
public:
    // `name` went into `folder` without some of its attributes.
    void note(const QByteArray& name, const Location& folder);
    bool isEmpty() const { return m_count == 0; }
    // Nothing, or one line for all of them that names the first, e.g.
    // "photo.jpg and 2 other items: attributes could not be kept on
    // “/media/stick”: Operation not supported".
    QStringList lines() const;

private:
    QByteArray m_firstName;
    Location m_firstFolder;
    qint64 m_count = 0;
};
