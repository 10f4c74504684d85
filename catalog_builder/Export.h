#pragma once
#include <QtCore/qglobal.h>

#if defined(VNBUILDER_LIBRARY)
#define VN_BUILDER_EXPORT Q_DECL_EXPORT
#else
#define VN_BUILDER_EXPORT Q_DECL_IMPORT
#endif
