// Named steps of the writers that put files in place (a deck save, a face
// split, a load's folder), where a test ends the process to see what a kill
// at that very step leaves behind.
#pragma once

using WriterStepHook = void (*)(const char* step);

// Sets the hook called at every step; returns the one it replaces.
WriterStepHook SetWriterStepHook(WriterStepHook hook);

// Tells the hook, if one is set, that the writer has reached the step.
void WriterStep(const char* step);
