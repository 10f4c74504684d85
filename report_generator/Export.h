#pragma once
#include <QtCore/qglobal.h>

#if defined(VNPAGES_LIBRARY)
#define VN_PAGES_EXPORT Q_DECL_EXPORT
#else
#define VN_PAGES_EXPORT Q_DECL_IMPORT
#endif
