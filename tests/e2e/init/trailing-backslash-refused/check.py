from tree_check import check_absent

check_absent("ch")
