// An exe that does nothing, built with the program's version resource and
// a manifest that names the other processor: the exe check must refuse it.
int main() { return 0; }
