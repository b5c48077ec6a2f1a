// What the module exports. Everything else in it has hidden visibility.
#pragma once

#define VEK_EXPORT __attribute__((visibility("default")))
