// How a program's freed memory is kept.
#pragma once

// The programs make and free pictures of a megabyte or more for every frame
// (a video's frames, a large animation's bitmaps). By default the C library
// gives such blocks back to the system at once and the next frame's block
// comes back as fresh pages that the kernel must zero, which costs more than
// the frame's own work on many threads. After this call blocks of up to
// 16 MiB are kept on the heap for reuse, and up to 64 MiB of free memory at
// its top stay with the program. Called at the start of a program's main.
void KeepFreedMemoryForReuse();
