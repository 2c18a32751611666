from png_check import check_pngs

check_pngs(written=['calib.png'], absent=['calib-1.png'])
