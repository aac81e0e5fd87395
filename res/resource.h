/* Resource identifiers shared by korvane.rc and the C++ sources. */
#ifndef KORVANE_RESOURCE_H
#define KORVANE_RESOURCE_H

#define IDI_MAIN 101
#define IDI_SMALL 103

#endif /* KORVANE_RESOURCE_H */
