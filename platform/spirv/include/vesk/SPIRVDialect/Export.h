#ifndef VESK_SPIRVDIALECT_EXPORT_H
#define VESK_SPIRVDIALECT_EXPORT_H

// Marks what libVeskSPIRVDialect exports; everything else stays hidden.
#define VESK_SPIRV_DIALECT_API __attribute__((visibility("default")))

#endif  // VESK_SPIRVDIALECT_EXPORT_H
