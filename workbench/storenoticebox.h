#pragma once

#include "storenotice.h"

class QWidget;

// Tells the user what a save put into the backups without keeping it in the
// saved folder (files of their own, another program's version), and that
// the backups lie on another drive; shows nothing for an empty notice.
void showStoreNotice(QWidget *parent, const StoreNotice &notice);
