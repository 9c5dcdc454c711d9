// Nothing of its own: the target built from it compiles the headers every
// test file shares once, for all the test binaries to include as they are.
