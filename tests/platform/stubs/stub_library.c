/* A tiny library that the dynamic-library tests load by name. Written in C so that nothing in it
 * keeps the loader from really unloading it: its state starting from zero after a reload shows
 * that an unload took place. */

static int storedValue;

int qkStubAnswer(void)
{
    return 42;
}

void qkStubSetValue(int value)
{
    storedValue = value;
}

int qkStubValue(void)
{
    return storedValue;
}
