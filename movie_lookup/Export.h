#pragma once
#include <QtCore/qglobal.h>

#if defined(VNLOOKUP_LIBRARY)
#define VN_LOOKUP_EXPORT Q_DECL_EXPORT
#else
#define VN_LOOKUP_EXPORT Q_DECL_IMPORT
#endif
