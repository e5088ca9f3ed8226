#ifndef VESK_SPIRV_EXPORT_H
#define VESK_SPIRV_EXPORT_H

// Marks what libVeskSPIRVDeserialization exports; everything else stays hidden.
#define VESK_SPIRV_API __attribute__((visibility("default")))

#endif  // VESK_SPIRV_EXPORT_H
