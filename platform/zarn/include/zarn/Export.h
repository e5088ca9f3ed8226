// Marks the symbols that libZarnSupport exports; everything else stays hidden.
#pragma once

#define ZARN_API __attribute__((visibility("default")))
