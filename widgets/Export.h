#pragma once
#include <QtCore/qglobal.h>

#if defined(VONDREL_WIDGETS_LIBRARY)
#define VN_WIDGETS_EXPORT Q_DECL_EXPORT
#else
#define VN_WIDGETS_EXPORT Q_DECL_IMPORT
#endif
