#include "sharedresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void registerResourceBundle()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

void initSharedResources()
{
    static const bool registered = (registerResourceBundle(), true);
    Q_UNUSED(registered)
}
