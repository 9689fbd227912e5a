// Anchor of the resource library: the resources themselves are compiled in by
// qt_add_resources and qt_add_translations; this file only gives the static
// library an object of its own.
namespace qvresources {
int anchor = 0;
}
