from png_check import check_pngs

check_pngs(written=[], absent=['calib.png'])
