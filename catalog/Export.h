#pragma once
#include <QtCore/qglobal.h>

#if defined(VONDREL_CATALOG_LIBRARY)
#define VN_CATALOG_EXPORT Q_DECL_EXPORT
#else
#define VN_CATALOG_EXPORT Q_DECL_IMPORT
#endif
