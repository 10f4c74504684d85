#pragma once
#include <QtCore/qglobal.h>

#if defined(VONDREL_PLATFORM_LIBRARY)
#define VN_PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define VN_PLATFORM_EXPORT Q_DECL_IMPORT
#endif
