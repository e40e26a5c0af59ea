// Marks the image library's classes that libCorvane.so exports; everything
// else in the library keeps the hidden default visibility.
#pragma once

#define CXIMAGE_API __attribute__((visibility("default")))
// A member of an exported class that stays inside the library: a step of
// its own work that callers have never had.
#define CXIMAGE_LOCAL __attribute__((visibility("hidden")))
