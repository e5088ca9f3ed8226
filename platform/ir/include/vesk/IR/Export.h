#ifndef VESK_IR_EXPORT_H
#define VESK_IR_EXPORT_H

// Marks what libVeskIR exports; everything else stays hidden.
#define VESK_IR_API __attribute__((visibility("default")))

#endif  // VESK_IR_EXPORT_H
