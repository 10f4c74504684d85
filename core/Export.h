#pragma once
#include <QtCore/qglobal.h>

#if defined(VONDREL_CORE_LIBRARY)
#define VN_CORE_EXPORT Q_DECL_EXPORT
#else
#define VN_CORE_EXPORT Q_DECL_IMPORT
#endif
