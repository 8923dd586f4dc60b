// One of six small shared objects for the mapping-cache test: a function that the
// program resolves to make the resolver map and parse this object.
#define BT_CAT2(a, b) a##b
#define BT_CAT(a, b) BT_CAT2(a, b)

extern "C" [[gnu::noinline, gnu::visibility("default")]] int BT_CAT(bt_lib_fn_, BT_LIB_INDEX)(int x) {
  asm volatile("" ::: "memory");
  return x * BT_LIB_INDEX + 1;
}
